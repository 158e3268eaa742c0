#!/usr/bin/env python3
"""Writes the pages pagewright makes (a link page, an order-code page, a batch
page, the buyers' download page and the product list beside them) and checks
them with html-validate's recommended rules. The title's length rule is off:
the page's title is fixed text longer than that rule allows.

Usage: html_validate_test.py PAGEWRIGHT"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CHECKER = HERE / "web" / "node_modules" / "html-validate" / "bin" / "html-validate.mjs"


def run(pagewright, *arguments, env):
    result = subprocess.run([pagewright, *arguments], env=env, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        sys.exit(f"FAIL pagewright {' '.join(arguments)}: {result.stderr.strip()}")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not CHECKER.is_file():
        sys.exit(f"FAIL {CHECKER} is missing (scripts/install-deps.sh installs it)")
    pagewright = os.path.abspath(sys.argv[1])
    home = tempfile.mkdtemp(prefix="pagewright-html-")
    try:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        site = pathlib.Path(home, "site")
        site.mkdir()
        run(pagewright, "--single-url", "https://pay.example/buy?id=7&ref=a", "--email", "sales@shop.example",
            "--folder", str(site), "--price", "19.50", "--guarantee", "30", "--download", "package.zip", env=env)
        code = pathlib.Path(home, "code.html")
        code.write_text('<form action="https://pay.example/cgi" method="post">\n'
                        '<input type="hidden" name="amount" value="19.50">\n'
                        '<button type="submit">Buy now</button>\n</form>\n', encoding="utf-8")
        run(pagewright, "--order-code-file", str(code), "--email", "sales@shop.example", "--folder", str(site),
            "--name", "code", "--price", "19.50", env=env)
        pathlib.Path(site, "pages.csv").write_text(
            "name,single-url,email,price\nbatch,https://pay.example/b,sales@shop.example,21\n", encoding="utf-8")
        run(pagewright, "--batch", str(site / "pages.csv"), "--folder", str(site), env=env)
        pages = sorted(str(p) for p in site.glob("*.html"))
        names = sorted(pathlib.Path(p).name for p in pages)
        if len(pages) != 5 or not any(n.startswith("download-") for n in names):
            sys.exit(f"FAIL expected five pages, among them a download page: {names}")
        result = subprocess.run(["node", str(CHECKER), "--config", str(HERE / "web" / "htmlvalidate.json"), *pages],
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            print(result.stdout, result.stderr)
            sys.exit("FAIL html-validate found problems")
        print(f"html-validate: no problems in {', '.join(names)}")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
