#!/usr/bin/env bash
# Makes the batch files that LibreOffice Calc itself saves as "CSV", from one
# small spreadsheet, as a reseller in the United States and one in Germany
# save them: the US file with commas in Latin-1, the German one with
# semicolons and decimal commas in Windows-1252, and one in UTF-16. Needs
# LibreOffice (libreoffice-calc-nogui); the files it made are committed
# beside this script, so the tests need no LibreOffice.
# Usage: make-fixtures.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sheet() { # language country
  cat <<XML
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:styles>
  <style:default-style style:family="table-cell">
   <style:text-properties fo:language="$1" fo:country="$2"/>
  </style:default-style>
 </office:styles>
 <office:body><office:spreadsheet><table:table table:name="Pages">
  <table:table-row>
   <table:table-cell office:value-type="string"><text:p>name</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>single-url</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>email</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>price</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>notes</text:p></table:table-cell>
  </table:table-row>
  <table:table-row>
   <table:table-cell office:value-type="string"><text:p>caf&#xE9;</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>https://pay.example/buy?item=1</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>sales@shop.example</text:p></table:table-cell>
   <table:table-cell office:value-type="float" office:value="19.5"><text:p>19.5</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>M&#xFC;nchen, Stra&#xDF;e</text:p></table:table-cell>
  </table:table-row>
  <table:table-row>
   <table:table-cell office:value-type="string"><text:p>plain</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>https://pay.example/buy?item=2</text:p></table:table-cell>
   <table:table-cell office:value-type="string"><text:p>sales@shop.example</text:p></table:table-cell>
  </table:table-row>
 </table:table></office:spreadsheet></office:body>
</office:document>
XML
}
# soffice --convert-to csv:<filter options>: separator, text quote, character set
# (12 ISO-8859-1, 1 Windows-1252, 65535 UTF-16).
convert() { # name language country options
  sheet "$2" "$3" > "$work/$1.fods"
  # The locale LibreOffice formats numbers in, as the reseller's system sets it.
  LANG="$2_$3.UTF-8" LC_ALL="$2_$3.UTF-8" HOME="$work" soffice --headless --norestore --convert-to "csv:Text - txt - csv (StarCalc):$4" \
    --outdir "$work" "$work/$1.fods" >/dev/null
  cp "$work/$1.csv" "$here/$1.csv"
}
convert en-US en US 44,34,12
convert de-DE de DE 59,34,1
convert utf16 en US 44,34,65535
