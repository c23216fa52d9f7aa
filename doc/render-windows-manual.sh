#!/usr/bin/env bash
# Renders the Windows manual as one self-contained HTML page:
#   render-windows-manual.sh MANUAL STYLESHEET PICTURE_DIR OUTPUT
# mandoc writes the page (listings in <pre>, quotes as typed); the stylesheet
# goes into the page, and each paragraph "[picture NAME.png: CAPTION]" of the
# manual becomes that picture from PICTURE_DIR, inside the page, with its
# caption. The developers' comment at the top of the manual is left out.
set -euo pipefail
manual=$1 stylesheet=$2 pictures=$3 output=$4

mandoc -Thtml -Ostyle=korvane.css "$manual" |
  STYLESHEET=$stylesheet PICTURES=$pictures perl -0777 -pe '
    sub slurp { local $/; open(my $f, "<", $_[0]) or die "render-windows-manual.sh: no $_[0]\n"; <$f> }
    sub picture {
      my ($name, $caption) = @_;
      $caption =~ s/\s+/ /g;
      my $path = "$ENV{PICTURES}/$name";
      -f $path or die "render-windows-manual.sh: no picture $path\n";
      my $data = qx(base64 -w0 "$path");
      return "<figure><img src=\"data:image/png;base64,$data\" alt=\"$caption\">"
           . "<figcaption>$caption</figcaption></figure>";
    }
    s{<!-- This is an automatically generated file.*?-->\n}{}s;
    s{<link rel="stylesheet" href="korvane.css"[^>]*>}{"<style>\n" . slurp($ENV{STYLESHEET}) . "</style>"}e;
    s{<p class="Pp">\[picture ([A-Za-z0-9.-]+\.png):\s+([^\]]*)\]</p>}{picture($1, $2)}ge;
    die "render-windows-manual.sh: a picture paragraph was not replaced\n" if /\[picture /;
  ' >"$output.new"
mv "$output.new" "$output"
