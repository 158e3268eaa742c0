#!/usr/bin/env bash
# Builds the Debian package from a finished build tree, installs it, starts
# both programs through their menu entries' commands and removes it again.
#
#   deb-install-test.sh <build dir> <work dir>           into a clean root (dpkg --root)
#   deb-install-test.sh --system <build dir> <work dir>  apt-get install on this machine, then purge
#
# The clean root holds nothing but the package and an empty dpkg database; the
# programs there run against this machine's libraries, so the check that the
# package declares them is explicit: `apt-get install --simulate` must accept
# the package, and every file the running programs have mapped must belong to
# a package that the .deb's Depends pull in. lintian --pedantic must report
# no error or warning, and the installed manual pages must open with man.
set -euo pipefail

mode=root
if [ "${1:-}" = --system ]; then mode=system; shift; fi
build=$(realpath "$1")
work=$(realpath -m "$2") # absolute: apt reads a relative "dir/x.deb" as "package/release"
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
package=corvane-ebook-package
prefix=/usr/lib/corvane-ebook-package

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

rm -rf "$work"
mkdir -p "$work/out" "$work/home/config" "$work/home/cache" "$work/home/data" "$work/home/runtime"
chmod 700 "$work/home/runtime"

step "building the package"
start=$(date +%s.%N)
built_at=$(date +%s)
cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/${package}_*.deb)
awk -v name="$(basename "$deb")" -v size="$(stat -c %s "$deb")" -v t0="$start" -v t1="$(date +%s.%N)" \
    'BEGIN { printf "package %s: %d bytes (%.1f MB), built in %.1f s\n", name, size, size / 1e6, t1 - t0 }'

step "control fields"
[ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6webenginewidgets6 libqt6widgets6 libc6; do
    grep -qw "$lib" <<<"$depends" || fail "Depends lacks $lib (dpkg-shlibdeps did not run?)"
done
# Outside links and opening an eBook go through xdg-open.
grep -qw xdg-utils <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks xdg-utils"
# The update check is https: without a trust store it cannot succeed.
grep -qw ca-certificates <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks ca-certificates"
# A Wayland desktop: Qt's Wayland platform.
grep -qw qt6-wayland <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks qt6-wayland"
# The package search runs pdftotext.
grep -qw poppler-utils <<<"$depends" || fail "Depends lacks poppler-utils"
members=$(ar t "$deb" | tr '\n' ' ')
[[ " $members" == *" data.tar.xz "* ]] || fail "the data is not compressed with xz: $members"
# The icons go into the hicolor theme.
grep -qw hicolor-icon-theme <<<"$depends" || fail "Depends lacks hicolor-icon-theme"
homepage=$(dpkg-deb -f "$deb" Homepage)
[[ $homepage == https://* ]] || fail "Homepage is \"$homepage\", not an https address"
version=$(dpkg-deb -f "$deb" Version)
[[ $version == *-* ]] || fail "Version $version has no Debian revision (the package ships changelog.Debian.gz)"

step "contents"
dpkg-deb -c "$deb" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' | sed 's|^\./|/|' >"$work/contents"
ids=(example.corvane_ebooks.packview example.corvane_ebooks.pagewright)
doc=/usr/share/doc/$package
expected=("$prefix/packview" "$prefix/pagewright" "$prefix/d11314.dat" "$prefix/Hand.cur"
          "/usr/bin/packview -> ../lib/corvane-ebook-package/packview"
          "/usr/bin/pagewright -> ../lib/corvane-ebook-package/pagewright"
          "/usr/share/man/man1/packview.1.gz" "/usr/share/man/man1/pagewright.1.gz"
          "$doc/copyright" "$doc/changelog.Debian.gz")
for id in "${ids[@]}"; do
    expected+=("/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml")
    for n in 16 22 24 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${n}x$n/apps/$id.png"); done
    expected+=("/usr/share/icons/hicolor/scalable/apps/$id.svg")
done
for path in "${expected[@]}"; do grep -qxF "$path" "$work/contents" || fail "package lacks $path"; done
# The licence list and the texts the system lacks, beside the programs.
for name in components.txt Bitstream-Vera.txt sqlite.txt; do
    grep -qxF "$prefix/licences/$name" "$work/contents" || fail "package lacks $prefix/licences/$name"
done

# Installed-Size as dpkg counts it: each file in whole KiB, rounded up, and
# one KiB for each folder and link.
installed=$(dpkg-deb -c "$deb" | awk '$6 == "./" { next }
                                     $1 ~ /^-/ { kib += int(($3 + 1023) / 1024); next }
                                     { kib++ } END { print kib }')
[ "$(dpkg-deb -f "$deb" Installed-Size)" = "$installed" ] \
    || fail "Installed-Size is $(dpkg-deb -f "$deb" Installed-Size) KiB, what is installed $installed KiB"
echo "Installed-Size: $installed KiB"
# One time on every file: SOURCE_DATE_EPOCH, or the changelog's top entry.
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$source/desktop/debian/changelog" -S Timestamp)}
times=$(dpkg-deb --fsys-tarfile "$deb" | tar -t --full-time -v | awk '{print $4 " " $5}' | sort -u)
[ "$times" = "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" ] || fail "the files' times are not the source date $epoch alone: $times"
# Nothing outside the program folder and the desktop's own folders.
stray=$(grep -vE "^/(|usr/|usr/bin/.*|usr/share/|usr/share/(applications|metainfo|man|doc)/.*|usr/share/icons/|usr/share/icons/hicolor/.*|usr/lib/|${prefix#/}/.*)$" "$work/contents" || true)
[ -z "$stray" ] || fail "files outside the expected folders: $stray"

step "lintian --pedantic"
# Errors and warnings fail, and so do the lesser tags of what this package
# once lacked. The package needs no overrides: any fails.
lintian --pedantic --display-info --show-overrides "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
grep -E '^[EWO]: ' "$work/lintian.log" && fail "lintian reports errors, warnings or overridden tags"
grep -E '^[IP]: .* (no-copyright-file|no-manual-page|hardening-[a-z-]+|symlink-should-be-absolute|relative-symlink|absolute-symlink-in-top-level-folder|extended-description-is-probably-too-short|binary-has-unneeded-section|unused-override|mismatched-override|dir-or-file-in-opt|desktop-command-not-in-package|icon-size-and-directory-name-mismatch)( |$)' \
    "$work/lintian.log" && fail "lintian reports what the package must not lack"

step "copyright: machine-readable, with the licence agreement"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ".$doc/copyright" >"$work/copyright"
head -1 "$work/copyright" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "copyright is not in the machine-readable format"
# The standalone License paragraph's text, unfolded, is the agreement that
# Help > Terms of Use shows, with the vendor's site and address filled in.
email=$(dpkg-deb -f "$deb" Maintainer | sed 's/.*<\(.*\)>.*/\1/')
awk 'seen && /^ / { line = substr($0, 2); print (line == "." ? "" : line) }
     seen && !/^ / { seen = 0 }
     /^License: Corvane-EULA$/ && prev == "" { seen = 1 }
     { prev = $0 }' "$work/copyright" >"$work/licence"
sed -e "s|{site}|${homepage%/}|g" -e "s|{email}|$email|g" -e 's/\r$//' "$source/browser/resources/info/agreement.txt" \
    | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/agreement"
diff -u "$work/agreement" "$work/licence" || fail "the copyright file's licence text is not the agreement"

# Every Files: pattern matches a file the package ships ("*" matches any
# characters, "/" among them, as in the copyright format).
awk '/^Files:/ { sub(/^Files:[ \t]*/, ""); print; more = 1; next }
     more && /^[ \t]/ { print; next }
     { more = 0 }' "$work/copyright" | tr ' \t' '\n\n' | grep -v '^$' >"$work/patterns"
[ -s "$work/patterns" ] || fail "the copyright file has no Files: paragraph"
grep -v '/$' "$work/contents" | sed 's/ -> .*//; s|^/||' >"$work/shipped"
while read -r pattern; do
    matched=
    while read -r path; do
        # shellcheck disable=SC2053 # the pattern is a glob
        if [[ $path == $pattern ]]; then matched=1; break; fi
    done <"$work/shipped"
    [ -n "$matched" ] || fail "Files: $pattern matches no file of the package"
done <"$work/patterns"
echo "Files: patterns, each matching shipped files: $(tr '\n' ' ' <"$work/patterns")"

# The fonts the eBooks embed are those the copyright file names for the
# eBooks ("(<font>, <font>: subsets embedded)"), no more and no fewer.
books=$(awk '/^Files:/ { books = ($0 ~ /ebooks\/\*\.pdf/) } books' "$work/copyright")
named=$(sed -n 's/.*(\([^()]*\): subsets embedded).*/\1/p' <<<"$books" | tr ',' '\n' | tr -d ' ' | grep -v '^$' | sort -u)
fonts=$(for book in "$build"/bin/ebooks/*.pdf; do pdffonts "$book"; done \
        | awk 'NR > 2 && $1 != "name" && $1 !~ /^-/ {print $1}' | sed 's/^[A-Z]\{6\}+//; s/-.*//' | sort -u)
[ -n "$fonts" ] || fail "pdffonts lists no font in the eBooks"
[ "$named" = "$fonts" ] || fail "the copyright file names the fonts $(echo $named) for the eBooks; they embed $(echo $fonts)"
echo "embedded fonts, as the copyright file names them: $(echo $fonts)"

step "reproducible: the same build tree gives the same .deb again"
# Later than the first: a file time taken from the clock would differ.
until [ "$(date +%s)" -gt "$built_at" ]; do sleep 0.1; done
cpack -G DEB -B "$work/again" --config "$build/CPackConfig.cmake" >"$work/cpack-again.log" 2>&1 \
    || { cat "$work/cpack-again.log" >&2; fail "cpack (again) failed"; }
cmp "$deb" "$work"/again/${package}_*.deb || fail "the package built again differs"
echo "built twice: byte for byte the same ($(sha256sum <"$deb" | cut -c1-16))"

step "dependencies resolve (apt-get install --simulate)"
apt-get install --simulate -o Debug::NoLocking=1 -q "$deb" >"$work/simulate.log" 2>&1 \
    || { cat "$work/simulate.log" >&2; fail "apt cannot install the package"; }

# The closure of the package's Depends, for the mapped-files check.
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends") 2>/dev/null \
    | grep -v '^ ' | tr -d '<>' | sort -u >"$work/closure"
# Essential packages are on every Debian system.
dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" {print $1}' >>"$work/closure"
sed 's/:[a-z0-9]*$//' "$work/closure" | sort -u -o "$work/closure"

descendants() { # pid
    local child
    for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done
}

# Every file mapped by a process tree (the web engine's helper processes
# included) must be ours or come from the closure.
check_mapped_files() { # pid, root of our files
    local pid=$1 ours=$2 pids files owners missing
    pids=$(descendants "$pid" | tr '\n' ' ')
    files=$(for p in $pid $pids; do awk '$6 ~ /^\// {print $6}' "/proc/$p/maps" 2>/dev/null; done | sort -u)
    files=$(grep -v "^$ours/" <<<"$files" | grep -vE '^/(tmp|dev|proc|var/cache|memfd:)|/\.cache/|\(deleted\)' || true)
    # dpkg registers libraries under /lib on a merged-/usr system: what it
    # does not find as mapped it is asked again without /usr.
    dpkg -S $files 2>/dev/null | grep -v '^diversion' >"$work/owned" || true
    owners=$( { cat "$work/owned"
                for f in $files; do
                    grep -q ": $f\$" "$work/owned" || [ "$f" = "${f#/usr}" ] || echo "${f#/usr}"
                done | xargs -r dpkg -S 2>/dev/null | grep -v '^diversion' || true
              } | cut -d: -f1 | tr ',' '\n' | tr -d ' ' | sort -u)
    echo "$owners" >"$work/owners.$pid"
    missing=$(comm -23 <(echo "$owners") "$work/closure")
    echo "mapped files: $(wc -w <<<"$files") from $(wc -w <<<"$owners") packages, processes: $((1 + $(wc -w <<<"$pids")))"
    [ -z "$missing" ] || fail "programs load files of packages the .deb does not depend on: $missing"
}

# A minimal system may tell dpkg to leave out documentation
# (path-exclude=/usr/share/man/* in /etc/dpkg/dpkg.cfg.d/). The package's own
# manual pages and copyright file, and their folders, are then included
# explicitly (command-line filters come after the configuration's, so they
# win), so that what the package ships is what is checked.
path_options=()
mapfile -t excluded < <(cat /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null \
                        | sed -n 's/^[[:space:]]*path-exclude[[:space:]=]*//p')
while read -r path; do
    for pattern in "${excluded[@]}"; do
        # shellcheck disable=SC2053 # the pattern is a glob, as dpkg reads it
        if [[ $path == $pattern ]]; then path_options+=("--path-include=$path"); break; fi
    done
done < <(grep -E '^/usr/share/(man|doc)/.' "$work/contents" | sed 's|/$||')
if [ ${#path_options[@]} -gt 0 ]; then
    echo "dpkg leaves out documentation here (path-exclude: ${excluded[*]}); installing with ${path_options[*]}"
else
    echo "dpkg's configuration excludes none of the package's files"
fi

case $mode in
root)
    step "installing into a clean root (dpkg --root)"
    root=$work/root
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
    touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
    # A system as the package meets it: the folders that base-files and
    # hicolor-icon-theme own, installed here as one stand-in package, and
    # folders that no package owns (/opt, /srv, /usr/local/bin), made by hand.
    # Removal must leave every one of them, even where the package put files.
    base=$work/base-standin
    mkdir -p "$base/DEBIAN"
    for dir in usr/bin usr/lib usr/libexec usr/share/applications usr/share/metainfo usr/share/doc \
               usr/share/man/man1 usr/share/icons/hicolor/scalable/apps; do
        mkdir -p "$base/$dir"
    done
    for n in 16 22 24 32 48 64 128 256; do mkdir -p "$base/usr/share/icons/hicolor/${n}x$n/apps"; done
    printf 'Package: base-standin\nVersion: 1\nArchitecture: all\nMaintainer: tests <tests@localhost>\nDescription: folders a Debian system owns\n' \
        >"$base/DEBIAN/control"
    dpkg-deb --root-owner-group -b "$base" "$work/base-standin.deb" >/dev/null
    dpkg --root="$root" --force-not-root -i "$work/base-standin.deb" >"$work/dpkg.log" 2>&1 \
        || { cat "$work/dpkg.log" >&2; fail "dpkg -i base-standin"; }
    mkdir -p "$root/opt" "$root/srv" "$root/usr/local/bin"
    (cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' | sort) >"$work/root-before"
    # The root has no other packages but the stand-in: dependencies were checked above.
    # The root has no shell of its own: the maintainer scripts run outside
    # it, told where it is by DPKG_ROOT.
    dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless "${path_options[@]}" -i "$deb" \
        >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
    (cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' | sort) >"$work/root-installed"
    ;;
system)
    step "installing on this machine (apt-get install)"
    root=
    dpkg -s "$package" >/dev/null 2>&1 && fail "$package is already installed here"
    # Which of the package's folders exist before, to tell what removal must take away.
    while read -r path; do path=${path%% -> *}; if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi; done \
        <"$work/contents" >"$work/existing-before"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=600 "${path_options[@]/#/-oDPkg::Options::=}" "$deb" >"$work/apt.log" 2>&1 \
        || { cat "$work/apt.log" >&2; fail "apt-get install"; }
    ;;
esac

step "programs carry no library search path"
for name in packview pagewright; do
    if readelf -d "$root$prefix/$name" | grep -E '\((RPATH|RUNPATH)\)'; then
        fail "$name names its own library search path"
    fi
done

step "the demo site is shipped once: as files, not also inside the programs"
site=$root$prefix/sales-site
[ -f "$site/contents.html" ] || fail "no sales-site/contents.html in the program folder"
perl -e '
    sub slurp { local $/; open(my $f, "<:raw", $_[0]) or die "$_[0]: $!"; my $b = <$f>; $b }
    my ($site, @elves) = @ARGV;
    my @files = grep { -f && -s _ >= 512 } glob("$site/*.html $site/images/*");
    die "the site has no files\n" unless @files;
    for my $elf (@elves) {
        my $body = slurp($elf);
        for my $file (@files) {
            die "$elf holds a copy of $file\n" if index($body, slurp($file)) >= 0;
        }
    }
    print scalar(@files), " site files, none inside ", scalar(@elves), " programs and modules\n";
' "$site" "$root$prefix/packview" "$root$prefix/pagewright" "$root$prefix"/modules/*.so \
    || fail "the demo site is in the programs as well"

export QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache XDG_DATA_HOME=$work/home/data
export XDG_RUNTIME_DIR=$work/home/runtime HOME=$work/home
# The web engine's sandbox cannot run as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

# The command of a menu entry, as installed: the link in /usr/bin, followed
# inside the root (it is relative).
menu_command() { # desktop id
    local exec target
    exec=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$1.desktop")
    [ -n "$exec" ] || fail "$1.desktop has no Exec line"
    # TryExec names the same program, so a menu hides the entry when it is gone.
    [ "$(sed -n 's/^TryExec=//p' "$root/usr/share/applications/$1.desktop")" = "${exec%% *}" ] \
        || fail "$1.desktop: TryExec is not the program of Exec"
    case $exec in /*) ;; *) exec=/usr/bin/$exec ;; esac
    [ -L "$root$exec" ] || fail "$root$exec is not a link into the program folder"
    readlink -f "$root$exec"
}

# Starts a command, waits until its log shows a line, checks what it loaded, ends it.
run_until() { # name, log pattern, command...
    local name=$1 pattern=$2; shift 2
    local log=$work/$name.log pid deadline
    "$@" >"$log" 2>&1 &
    pid=$!
    deadline=$((SECONDS + 90))
    until grep -q "$pattern" "$log"; do
        kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "$name ended before \"$pattern\""; }
        [ $SECONDS -lt $deadline ] || { kill "$pid"; cat "$log" >&2; fail "$name: no \"$pattern\" in 90 s"; }
        sleep 0.2
    done
    [ "$(readlink "/proc/$pid/exe")" = "$root$prefix/$name" ] \
        || fail "$name runs $(readlink "/proc/$pid/exe"), not the installed program"
    check_mapped_files "$pid" "$root$prefix"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$name: \"$pattern\""
}

step "manual pages: man finds and shows them, with every option of --help"
# On this machine (--system) man searches where it always does.
if [ "$mode" = root ]; then export MANPATH=$root/usr/share/man; fi
export MANWIDTH=200
for name in packview pagewright; do
    page=$(man -w "$name") || fail "man finds no page for $name"
    [ "$page" = "$root/usr/share/man/man1/$name.1.gz" ] || fail "man $name opens $page"
    man --warnings "$name" >"$work/$name.man" 2>"$work/$name.man-errors" || { cat "$work/$name.man-errors" >&2; fail "man $name"; }
    [ ! -s "$work/$name.man-errors" ] || { cat "$work/$name.man-errors" >&2; fail "man $name prints warnings"; }
    grep -qE "^ +$name - " "$work/$name.man" || fail "man $name has no NAME line"
    for section in SYNOPSIS OPTIONS "EXIT STATUS" FILES; do
        grep -qx "$section" "$work/$name.man" || fail "man $name lacks $section"
    done
    "$root$prefix/$name" --help >"$work/$name.help"
    options=$(grep -oE '^ +(-[a-zA-Z], )?--[a-z][a-z-]*' "$work/$name.help" | grep -oE -- '--[a-z-]+')
    [ -n "$options" ] || fail "$name --help lists no options"
    # Each option heads an entry of its own in OPTIONS ("-h, --help", "--name NAME").
    sed -n '/^OPTIONS$/,/^[A-Z]/p' "$work/$name.man" >"$work/$name.man-options"
    for option in $options; do
        grep -qE -- "^ {7}(-[a-zA-Z], )?$option( |\$)" "$work/$name.man-options" \
            || fail "man $name has no entry for $option under OPTIONS"
    done
    echo "man $name: $(wc -l <"$work/$name.man") lines, options $(echo $options)"
done
grep -q 'Corvane eBook Package.ini' "$work/packview.man" || fail "man packview does not name the settings file"
grep -qE '^ +pagewright --single-url ' "$work/pagewright.man" || fail "man pagewright shows no example command"
unset MANPATH MANWIDTH

step "packview from its menu entry's command, to the Main Page"
cmd=$(menu_command example.corvane_ebooks.packview)
echo "command: $cmd"
QT_LOGGING_RULES="packview.page.debug=true" run_until packview 'loaded pack:/d11314.dat' "$cmd"
grep -q 'failed pack:' "$work/packview.log" && fail "packview failed to load a page: $(grep 'failed pack:' "$work/packview.log")"

step "pagewright from its menu entry's command, to its chooser"
cmd=$(menu_command example.corvane_ebooks.pagewright)
echo "command: $cmd"
QT_LOGGING_RULES="pagewright.start.debug=true" run_until pagewright 'chooser shown' "$cmd"

step "the windows' class is their menu entry's StartupWMClass (docks match them by it)"
for id in example.corvane_ebooks.packview example.corvane_ebooks.pagewright; do
    class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$id.desktop")
    [ -n "$class" ] || fail "$id.desktop has no StartupWMClass"
    cmd=$(menu_command "$id")
    # On an X screen of its own: the window's WM_CLASS (instance, class), as
    # xwininfo shows it, once it is mapped. -noreset: the server would reset,
    # refusing connections meanwhile, when xwininfo leaves before the program
    # has connected.
    QT_QPA_PLATFORM=xcb timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh -c '
        "$1" >"$3" 2>&1 &
        pid=$!
        until xwininfo -root -tree | grep -qF "\" \"$2\")"; do
            kill -0 $pid 2>/dev/null || exit 3
            sleep 0.2
        done
        kill $pid' sh "$cmd" "$class" "$work/wmclass-$id.log" \
        || { cat "$work/wmclass-$id.log" >&2; fail "no window of class $class from $cmd"; }
    echo "$id: a window of class $class"
done

case $mode in
root)
    step "removing (dpkg --purge)"
    dpkg --root="$root" --force-not-root --force-script-chrootless --purge "$package" >>"$work/dpkg.log" 2>&1 \
        || { cat "$work/dpkg.log" >&2; fail "dpkg --purge"; }
    (cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' | sort) >"$work/root-after"
    diff -u "$work/root-before" "$work/root-after" || fail "the root after removal is not as it was before the install"

    step "upgrading from 3.2.1-1, whose program folder was in /opt"
    # That release's layout: the program folder in /opt, so the package
    # listed ./opt/ and became its owner; absolute links in /usr/bin.
    previous=$work/previous
    mkdir -p "$previous/DEBIAN" "$previous/opt/$package" "$previous/usr/bin"
    for name in packview pagewright; do
        printf '#!/bin/sh\nexit 0\n' >"$previous/opt/$package/$name"
        chmod 0755 "$previous/opt/$package/$name"
        ln -s "/opt/$package/$name" "$previous/usr/bin/$name"
    done
    printf 'Package: %s\nVersion: 3.2.1-1\nArchitecture: %s\nMaintainer: tests <tests@localhost>\nDescription: the release before\n' \
        "$package" "$(dpkg --print-architecture)" >"$previous/DEBIAN/control"
    dpkg-deb --root-owner-group -b "$previous" "$work/previous.deb" >/dev/null
    dpkg --root="$root" --force-not-root -i "$work/previous.deb" >>"$work/dpkg.log" 2>&1 \
        || { cat "$work/dpkg.log" >&2; fail "dpkg -i (3.2.1-1)"; }
    dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless "${path_options[@]}" -i "$deb" \
        >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i (the upgrade)"; }
    [ -d "$root/opt" ] || fail "the upgrade took /opt away"
    [ "$(stat -c '%a %U %G' "$root/opt")" = "755 $(id -un) $(id -gn)" ] \
        || fail "/opt after the upgrade: $(stat -c '%a %U %G' "$root/opt")"
    (cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' | sort) >"$work/root-upgraded"
    diff -u "$work/root-installed" "$work/root-upgraded" || fail "the root after the upgrade is not as after an install"
    dpkg --root="$root" --force-not-root --force-script-chrootless --purge "$package" >>"$work/dpkg.log" 2>&1 \
        || { cat "$work/dpkg.log" >&2; fail "dpkg --purge (after the upgrade)"; }
    (cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' | sort) >"$work/root-after-upgrade"
    diff -u "$work/root-before" "$work/root-after-upgrade" || fail "the root after the upgrade and removal is not as before"
    echo "upgraded from 3.2.1-1: /opt kept, the root as after an install, and as before once removed"
    ;;
system)
    step "removing (apt-get purge)"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=600 "$package" >>"$work/apt.log" 2>&1 \
        || { cat "$work/apt.log" >&2; fail "apt-get purge"; }
    dpkg -s "$package" >/dev/null 2>&1 && fail "$package still registered"
    left=$(while read -r path; do path=${path%% -> *}
               if { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -qxF "$path" "$work/existing-before"; then
                   echo "$path"
               fi
           done <"$work/contents")
    [ -z "$left" ] || fail "left behind after removal: $left"
    ;;
esac
echo "PASS: installed, both programs started from their menu commands, removed without a trace"
