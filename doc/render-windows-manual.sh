#!/usr/bin/env bash
# Renders the Windows manual as one self-contained HTML page that reads as a
# Windows help page, not a manual page:
#   render-windows-manual.sh MANUAL STYLESHEET PICTURE_DIR OUTPUT
# mandoc writes the page (listings in <pre>, quotes as typed); then
#  - the stylesheet goes into the page;
#  - the manual page's head line (KORVANE.EXE(1) ...) gives way to the title
#    "Korvane for Windows" with the version, and a list of links to the
#    sections; the NAME section, which only repeats the title, is left out;
#  - section headings are written as sentences ("From a batch file"), not in
#    capitals, SYNOPSIS and DESCRIPTION in plain words; their anchors stay,
#    and a section named in the text (in bold capitals) becomes a link;
#  - a listing holds no empty line where mandoc marks an indented line;
#  - a list numbered 1., 2., ... keeps each number beside its text;
#  - each paragraph "[picture NAME.png: CAPTION]" of the manual becomes that
#    picture from PICTURE_DIR, inside the page, with its caption.
# The developers' comment at the top of the manual is left out.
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
    # A heading in capitals as a sentence; PID keeps its case, and the
    # manual page names of the first two sections give way to plain words.
    my %plain = ("SYNOPSIS" => "At a glance", "DESCRIPTION" => "What Korvane is");
    sub sentence {
      return $plain{$_[0]} if exists $plain{$_[0]};
      my $text = lc($_[0]);
      $text =~ s/\s+/ /g;
      $text =~ s/\bpid\b/PID/g;
      return ucfirst($text);
    }
    s{<!-- This is an automatically generated file.*?-->\n}{}s;
    s{<link rel="stylesheet" href="korvane.css"[^>]*>}{"<style>\n" . slurp($ENV{STYLESHEET}) . "</style>"}e;
    s{<p class="Pp">\[picture ([A-Za-z0-9.-]+\.png):\s+([^\]]*)\]</p>}{picture($1, $2)}ge;
    die "render-windows-manual.sh: a picture paragraph was not replaced\n" if /\[picture /;

    # The title, and the version from the foot line.
    my ($version) = m{<td class="foot-os">([^<]*)</td>} or die "render-windows-manual.sh: no version\n";
    s{<title>[^<]*</title>}{<title>Korvane for Windows</title>};
    s{<section class="Sh">\s*<h1 class="Sh" id="NAME">.*?</section>\n}{}s
      or die "render-windows-manual.sh: no NAME section\n";
    s{(<h1 class="Sh" id="([A-Za-z_]+)"><a class="permalink" href="#\2">)([^<]*)(</a></h1>)}{$1 . sentence($3) . $4}ge;
    my @sections = m{<h1 class="Sh" id="([A-Za-z_]+)"><a class="permalink" href="#[A-Za-z_]+">([^<]*)</a></h1>}g;
    my $contents = "";
    while (my ($id, $title) = splice(@sections, 0, 2)) {
      $contents .= "  <li><a href=\"#$id\">$title</a></li>\n";
      # The text names a section in capitals, as the manual page does: a
      # link with the words of its heading instead.
      (my $capitals = $id) =~ s/_/\\s+/g;
      s{<b>$capitals</b>}{<a href="#$id">$title</a>}g;
    }
    s{<table class="head">.*?</table>\n}{<h1 class="title">Korvane for Windows</h1>\n<p class="subtitle">$version: converts robot parameter files (.pid) to PID version 1.1</p>\n<nav class="contents">\n<ul>\n$contents</ul>\n</nav>\n}s
      or die "render-windows-manual.sh: no head line\n";

    # Inside a listing, an indented line is preceded by <br/> and a line
    # break of its own, which would show as an empty line.
    s{(<pre>.*?</pre>)}{ my $listing = $1; $listing =~ s{\n<br/>\n}{\n}g; $listing }gse;
    # Lists whose every tag is a number and a dot.
    s{<dl class="Bl-tag">((?:\s*<dt>\d+\.</dt>\s*<dd>.*?</dd>)+\s*)</dl>}{<dl class="Bl-tag numbered">$1</dl>}gs;
  ' >"$output.new"
mv "$output.new" "$output"
