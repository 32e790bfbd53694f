// Reading a raw request: its words, whether it is complete, and the form decoding of a POST.
#pragma once

#include <string>
#include <string_view>

namespace web {

// The text in lower case (ASCII letters); request texts and file names are compared this way.
std::string LowerCase(std::string_view text);
// The n-th word (from 1), words separated by blanks and tabs; empty when there are fewer.
std::string GetRequestWord(std::string_view request, int n);
// GET: complete at the first empty line. POST: at the empty line plus Content-Length bytes
// that are neither CR nor LF. Any other method never completes.
bool IsRequestComplete(std::string_view request);
// '+' to blank, %XX to its byte, CR dropped; with fieldsToLines also '&' to line feed.
std::string DecodeFormText(std::string_view text, bool fieldsToLines);
// In place: '+' to blank, '&' to line feed, %XX to its byte, CR dropped.
void DecodeFormBody(std::string& request);

}  // namespace web
