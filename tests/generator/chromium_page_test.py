#!/usr/bin/env python3
"""The sales page as a buyer's browser sees it, in headless Chromium.

pagewright (the shipped program) writes a single-URL page and an order-code
page into a new user's default folder. Chromium then opens them from there:
a real click on "Order Now" and on the order code's submit button must reach
a local HTTP server with the non-ASCII order data exact; the pictures and the
product list must all be there; at 390 px the page fits the screen with body
text of at least 14 px and takes the 2x pictures.

usage: chromium_page_test.py PAGEWRIGHT [--screenshots DIR]
With --screenshots, the page at 1280 and at 390 px wide is also saved there
(salespage-1280.png, salespage-390.png).
"""
import http.server
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Chromium, chromium_path  # noqa: E402

ITEM = "Caf\u00e9 \u2615"
LINK_PATH = "/buy?item=Caf%C3%A9%20%E2%98%95"
FORM_BODY = b"item_name=Caf%C3%A9+%E2%98%95"

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


class Recorder(http.server.BaseHTTPRequestHandler):
    received = []
    lock = threading.Lock()

    def _record(self, body):
        with Recorder.lock:
            Recorder.received.append((self.command, self.path, body))
        reply = b"<!DOCTYPE html><title>received</title><p>received</p>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def do_GET(self):
        self._record(b"")

    def do_POST(self):
        self._record(self.rfile.read(int(self.headers.get("Content-Length", "0"))))

    def log_message(self, *args):
        pass


def wait_for_request(method, path_start, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with Recorder.lock:
            for request in Recorder.received:
                if request[0] == method and request[1].startswith(path_start):
                    return request
        time.sleep(0.05)
    return None


# Pictures below the first screen load when they come near it: all of them
# loaded at once, then the page back at its top.
LOAD_ALL = r"""(async () => {
  for (const i of document.images) i.loading = 'eager';
  await Promise.all([...document.images].map(i => i.complete ? null : new Promise(r => { i.onload = i.onerror = r; })));
  window.scrollTo(0, 0);
  return document.images.length;
})()"""

PAGE_FACTS = r"""(() => {
  const broken = [...document.images].filter(i => !(i.complete && i.naturalWidth > 0)).map(i => i.getAttribute('src'));
  const sizes = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    const node = walker.currentNode;
    if (!node.textContent.trim()) continue;
    const box = node.parentElement.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    sizes.push(parseFloat(getComputedStyle(node.parentElement).fontSize));
  }
  const sharp = [...document.querySelectorAll('img[srcset]')];
  return {
    charset: document.characterSet,
    broken: broken,
    images: document.images.length,
    scrollWidth: document.documentElement.scrollWidth,
    innerWidth: window.innerWidth,
    smallestText: Math.min(...sizes),
    bodyText: parseFloat(getComputedStyle(document.querySelector('.style10')).fontSize),
    pageWidth: document.querySelector('.page').getBoundingClientRect().width,
    firstOrderBottom: (() => { const e = document.querySelector('.order-top a[href], .order-top form');
                               return e.getBoundingClientRect().bottom + window.scrollY; })(),
    innerHeight: window.innerHeight,
    orderButtons: document.querySelectorAll('a[href^="http://127.0.0.1"], form[action^="http://127.0.0.1"]').length,
    headings: [...document.querySelectorAll('h1')].length,
    main: document.querySelectorAll('main').length,
    withSrcset: sharp.length,
    takenAt2x: sharp.filter(i => /@2x\./.test(i.currentSrc)).length,
    orderButton2x: /@2x\./.test(getComputedStyle(document.querySelector('img[src="images/order2.jpg"]')).content),
  };
})()"""


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    pagewright = os.path.abspath(sys.argv[1])
    shots = pathlib.Path(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--screenshots" else None
    if not chromium_path():
        sys.exit("FAIL chromium is not installed (scripts/install-deps.sh installs it)")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Recorder)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    home = tempfile.mkdtemp(prefix="pagewright-home-")
    browser = None
    try:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        folder = pathlib.Path(home, "Documents", "Sales Page")

        link = f"http://127.0.0.1:{port}/buy?item={ITEM}"
        run = subprocess.run([pagewright, "--single-url", link, "--email", "sales@shop.example"],
                             env=env, capture_output=True, text=True, timeout=120)
        check(run.returncode == 0 and (folder / "index.html").is_file(),
              f"pagewright wrote index.html into the default folder ({run.returncode}: {run.stderr.strip()})")
        code = pathlib.Path(home, "order-code.html")
        code.write_text(f'<form action="http://127.0.0.1:{port}/pay" method="post">\n'
                        f'<input type="hidden" name="item_name" value="{ITEM}">\n'
                        f'<input type="submit" id="pay" value="Buy now">\n</form>\n', encoding="utf-8")
        run = subprocess.run([pagewright, "--order-code-file", str(code), "--email", "sales@shop.example",
                              "--name", "code"], env=env, capture_output=True, text=True, timeout=120)
        check(run.returncode == 0, f"pagewright wrote code.html ({run.returncode}: {run.stderr.strip()})")

        browser = Chromium()
        page = (folder / "index.html").as_uri()

        # A desktop screen: the page keeps its fixed width.
        browser.viewport(1280, 800)
        browser.navigate(page)
        browser.evaluate(LOAD_ALL)
        facts = browser.evaluate(PAGE_FACTS)
        check(facts["charset"] == "UTF-8", f"the page is read as UTF-8 ({facts['charset']})")
        check(facts["images"] >= 20 and facts["broken"] == [], f"all pictures show ({facts['images']}, broken: {facts['broken']})")
        check(620 <= facts["pageWidth"] <= 640, f"at 1280 px the page keeps its fixed width ({facts['pageWidth']} px)")
        check(facts["firstOrderBottom"] <= facts["innerHeight"],
              f"at 1280x800 an order button is within the first screen (its bottom at {facts['firstOrderBottom']} px)")
        check(facts["orderButtons"] == 2, f"the order button stands at the top and at the end ({facts['orderButtons']})")
        check(facts["headings"] == 1 and facts["main"] == 1, f"one h1 and one main ({facts['headings']}, {facts['main']})")
        if shots:
            browser.screenshot(str(shots / "salespage-1280.png"))

        # "Order Now", clicked: the order link arrives exact.
        browser.click('img[src="images/order2.jpg"]')
        request = wait_for_request("GET", "/buy")
        check(request is not None and request[1] == LINK_PATH,
              f"the order link arrives as {LINK_PATH} ({request[1] if request else 'nothing arrived'})")

        # The order code's form, submitted: the posted item name arrives exact.
        browser.navigate((folder / "code.html").as_uri())
        browser.click("#pay")
        request = wait_for_request("POST", "/pay")
        check(request is not None and request[2] == FORM_BODY,
              f"the form posts {FORM_BODY.decode()} ({request[2] if request else 'nothing arrived'})")

        # A phone: fluid, readable and sharp.
        browser.viewport(390, 844, scale=2, mobile=True)
        browser.navigate(page)
        browser.evaluate(LOAD_ALL)
        facts = browser.evaluate(PAGE_FACTS)
        check(facts["scrollWidth"] <= facts["innerWidth"] == 390,
              f"at 390 px nothing scrolls sideways (content {facts['scrollWidth']} px)")
        check(facts["bodyText"] >= 14 and facts["smallestText"] >= 14,
              f"at 390 px body text is {facts['bodyText']} px, the smallest text {facts['smallestText']} px (>= 14)")
        check(facts["withSrcset"] >= 20 and facts["takenAt2x"] == facts["withSrcset"] and facts["orderButton2x"],
              f"a 2x screen takes the 2x pictures ({facts['takenAt2x']} of {facts['withSrcset']}, order button: {facts['orderButton2x']})")
        check(facts["broken"] == [], f"no picture broken at 390 px ({facts['broken']})")
        check(facts["firstOrderBottom"] <= facts["innerHeight"],
              f"at 390x844 an order button is within the first screen (its bottom at {facts['firstOrderBottom']} px)")
        if shots:
            browser.screenshot(str(shots / "salespage-390.png"))

        # The product list: its pictures show and it leads back to the page.
        browser.navigate((folder / "contents.html").as_uri())
        contents = browser.evaluate(
            "(() => ({broken: [...document.images].filter(i => !(i.complete && i.naturalWidth > 0)).length,"
            " back: [...document.querySelectorAll('a[href]')].map(a => a.href).filter(h => h.startsWith('file:')),"
            " scrollWidth: document.documentElement.scrollWidth}))()")
        check(contents["broken"] == 0, "contents.html shows its pictures")
        check(not any(h.endswith(".html") for h in contents["back"]),
              f"contents.html opened alone names no page to go back to ({contents['back']})")
        check(contents["scrollWidth"] <= 390, f"contents.html fits 390 px ({contents['scrollWidth']} px)")

        # Eight pages in one folder, each its own price: from each, the
        # product list's way back lands on that page, in whatever order.
        browser.viewport(1280, 800)
        shop = pathlib.Path(home, "shop")
        shop.mkdir()
        for i in range(8):
            run = subprocess.run([pagewright, "--single-url", link, "--email", "sales@shop.example", "--folder",
                                  str(shop), "--name", f"offer{i}", "--price", str(17 + i)],
                                 env=env, capture_output=True, text=True, timeout=120)
            check(run.returncode == 0, f"pagewright wrote offer{i}.html ({run.stderr.strip()})")
        for i in (5, 0, 7, 2, 6, 1, 4, 3):
            offer = (shop / f"offer{i}.html").as_uri()
            browser.navigate(offer)
            browser.click('a[href^="contents.html"]')
            listed = (shop / "contents.html").as_uri() + f"?from=offer{i}.html"
            check(browser.wait_for(listed), f"offer{i}.html opens the product list")
            browser.click("#back")
            check(browser.wait_for(offer), f"the way back from the product list lands on offer{i}.html")
    finally:
        if browser:
            browser.close()
        server.shutdown()
        shutil.rmtree(home, ignore_errors=True)

    print(f"{len(failures)} failed" if failures else "all checks passed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
