#pragma once
// An independent statement of the output format, for checking whole files:
// how a text splits into lines, and the version "1.1" layout with its
// checksum.

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// The lines of `text`: split at line feeds, a carriage return right before
// a line feed dropped, the text after the last line feed a line too.
Lines SplitTextLines(const std::string& text);

// The converted file for `key`: leading lines, robot-key line, version line,
// body lines, checksum line, trailing lines, all line breaks CR LF.
std::string ExpectedOutput(const std::string& key, const Lines& leading, const Lines& body, const Lines& trailing = {});

// The converted file of a marker-free text: a version "1.0" document, whose
// body gains one empty last line in the conversion.
std::string ExpectedOutputOfPlainText(const std::string& key, const std::string& text);
