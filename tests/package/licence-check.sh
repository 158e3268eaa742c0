#!/usr/bin/env bash
# Checks the licences of what the programs link, on the program folder as the
# install rules make it (cmake --install into a temporary folder).
#
#   licence-check.sh list <build dir> <work dir>
#       every library a shipped program or module links (its NEEDED entries)
#       is a component of licences/components.txt for that program, and every
#       library the list names is linked by one of its component's programs;
#   licence-check.sh no-gpl <build dir> <work dir>
#       no library that a shipped program or module loads (ldd: the whole
#       closure) comes from a Debian package whose copyright file gives it
#       the GPL alone: the package is passed on under its own agreement.
# In place of a build folder, a program folder that is already installed
# (one without CMakeCache.txt) is checked as it is.
set -euo pipefail

mode=$1
build=$(realpath "$2")
work=$(realpath -m "$3")
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
if [ -f "$build/CMakeCache.txt" ]; then
    folder=$work/folder
    cmake --install "$build" --prefix "$folder" >"$work/install.log" 2>&1 \
        || { cat "$work/install.log" >&2; fail "cmake --install"; }
else
    folder=$build
fi
mapfile -t elves < <(find "$folder" -type f -print0 | xargs -0 -n1 sh -c \
                         '[ "$(head -c4 "$1" | od -An -tx1 | tr -d " ")" = 7f454c46 ] && echo "$1"' _ | sort)
[ ${#elves[@]} -ge 3 ] || fail "fewer ELF files than packview, pagewright and its windows module: ${elves[*]}"

# The program an ELF file belongs to: packview, or pagewright with its modules.
program_of() {
    case ${1#"$folder"/} in
    packview) echo packview ;;
    pagewright | modules/pagewright-*) echo pagewright ;;
    *) fail "a shipped ELF file of no known program: $1" ;;
    esac
}
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

case $mode in
list)
    list=$folder/licences/components.txt
    [ -f "$list" ] || fail "no licences/components.txt in the program folder"
    # One line a component: "programs|libraries", continuation lines folded.
    awk '/^#/ { next }
         /^[^ \t]/ { field = $1 }
         /^$/ { flush() }
         /^Programs:/ { programs = substr($0, 11) }
         /^Libraries:/ { libraries = substr($0, 12) }
         /^[ \t]/ && field == "Programs:" { programs = programs " " $0 }
         /^[ \t]/ && field == "Libraries:" { libraries = libraries " " $0 }
         function flush() {
             if (programs != "") print programs "|" libraries
             programs = ""; libraries = ""
         }
         END { flush() }' "$list" >"$work/components"
    [ -s "$work/components" ] || fail "the list names no component"
    for elf in "${elves[@]}"; do
        program=$(program_of "$elf")
        for soname in $(needed "$elf"); do echo "$program $soname"; done
    done | sort -u >"$work/linked"
    # What a program links is listed for that program.
    while IFS='|' read -r programs libraries; do
        for program in $programs; do for soname in $libraries; do echo "$program $soname"; done; done
    done <"$work/components" | sort -u >"$work/listed"
    missing=$(comm -23 "$work/linked" "$work/listed")
    [ -z "$missing" ] || fail "linked but not in the licence list (program soname): $(echo $missing)"
    # What the list names is linked: each library by one of its component's
    # programs, and each of those programs links one of its libraries.
    while IFS='|' read -r programs libraries; do
        [ -n "${libraries// /}" ] || continue
        for soname in $libraries; do
            found=
            for program in $programs; do grep -qxF "$program $soname" "$work/linked" && found=1; done
            [ -n "$found" ] || fail "in the licence list but linked by none of $programs: $soname"
        done
        for program in $programs; do
            found=
            for soname in $libraries; do grep -qxF "$program $soname" "$work/linked" && found=1; done
            [ -n "$found" ] || fail "the licence list gives $program a component of which it links nothing: $libraries"
        done
    done <"$work/components"
    echo "PASS: $(wc -l <"$work/linked") linked libraries of ${#elves[@]} ELF files, each in the licence list"
    ;;
no-gpl)
    # The Debian package that holds a library (on a merged-/usr system dpkg
    # may know it under /lib).
    owner() {
        local path real
        real=$(realpath "$1")
        for path in "$real" "${real#/usr}" "$1" "${1#/usr}"; do
            dpkg -S "$path" 2>/dev/null | grep -v '^diversion' | head -1 | cut -d: -f1 && return 0
        done
        return 1
    }
    # An expression binds to the GPL when each of its alternatives (" or ")
    # holds a plain GPL term (" and ", ","), one without an exception.
    gpl_only() { # licence expression
        awk -v e="$1" 'BEGIN {
            n = split(tolower(e), alt, / or /); bound = 0
            for (i = 1; i <= n; i++) {
                m = split(alt[i], term, / and |, */); plain = 0
                for (j = 1; j <= m; j++) {
                    t = term[j]; gsub(/^[ (]+|[ )]+$/, "", t)
                    if (t ~ /^gpl(-[0-9.]+)?(\+|-only|-or-later)?$/) plain = 1
                }
                if (plain) bound++
            }
            exit !(n > 0 && bound == n)
        }'
    }
    for elf in "${elves[@]}"; do ldd "$elf"; done | awk '$2 == "=>" && $3 ~ /^\// {print $3}' | sort -u >"$work/libraries"
    [ -s "$work/libraries" ] || fail "ldd names no library"
    bad=()
    while read -r library; do
        package=$(owner "$library") || fail "no Debian package holds $library"
        copyright=/usr/share/doc/$package/copyright
        parts_lgpl=
        [ -f "$copyright" ] || fail "$package has no copyright file ($library)"
        if head -1 "$copyright" | grep -q '^Format:'; then
            # The licence of the package as a whole: its "Files: *" paragraph.
            licence=$(awk '/^Files:[ \t]*\*[ \t]*$/ { p = 1; next } p && /^License:/ { sub(/^License:[ \t]*/, ""); print; exit }
                           p && /^$/ { p = 0 }' "$copyright")
            [ -n "$licence" ] || licence=$(awk '/^License:/ { sub(/^License:[ \t]*/, ""); print; exit }' "$copyright")
            [ -n "$licence" ] || fail "$copyright names no licence"
            # A package under the GPL as a whole may still give its library
            # the Lesser GPL (the tools GPL, the library LGPL, as keyutils):
            # the file then names that licence for those files.
            if grep -qE '^License:.*LGPL' "$copyright"; then
                parts_lgpl=" (parts under the LGPL)"
            fi
        else
            # Free-form: the GPL named without the Lesser GPL, an exception or
            # a permissive grant.
            if grep -qi 'GNU General Public License' "$copyright" \
               && ! grep -qiE 'Lesser General Public|Library General Public|exception|Permission is hereby granted|Redistribution and use' "$copyright"; then
                licence=GPL
            else
                licence="(free-form, not the GPL alone)"
            fi
        fi
        echo "$library: $package: $licence$parts_lgpl" >>"$work/licences"
        if [ -z "$parts_lgpl" ] && gpl_only "$licence"; then bad+=("$library ($package: $licence)"); fi
    done <"$work/libraries"
    [ ${#bad[@]} -eq 0 ] || fail "the programs load libraries under the GPL alone: ${bad[*]}"
    echo "PASS: $(wc -l <"$work/libraries") libraries loaded by ${#elves[@]} ELF files, none under the GPL alone"
    ;;
*)
    fail "mode is list or no-gpl, not $mode"
    ;;
esac
