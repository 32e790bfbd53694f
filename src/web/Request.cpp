// Request words, completeness and form decoding.
#include "web/Request.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

namespace web {
namespace {

// Gives the value 0..15 of a hex digit in either case, or -1 for any other character.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Words are counted from 1 and separated by runs of blanks and tabs only. Line breaks do not split
// words, so the third word of a request line followed by CR LF and a Host line runs on into
// "Host:".
std::string GetRequestWord(std::string_view request, int n) {
    std::size_t i = 0;
    // The request is NUL-terminated text: a NUL ends it.
    request = request.substr(0, request.find('\0'));
    for (int word = 1;; ++word) {
        while (i < request.size() && (request[i] == ' ' || request[i] == '\t')) ++i;
        if (i >= request.size()) return {};
        std::size_t start = i;
        while (i < request.size() && request[i] != ' ' && request[i] != '\t') ++i;
        if (word == n) return std::string(request.substr(start, i - start));
    }
}

bool IsRequestComplete(std::string_view request) {
    request = request.substr(0, request.find('\0'));
    const std::string method = GetRequestWord(request, 1);
    // The method is matched without regard to case, and a GET needs only its empty line, written
    // as CRLF or as bare LF.
    if (::strcasecmp(method.c_str(), "GET") == 0)
        return request.find("\r\n\r\n") != std::string_view::npos ||
               request.find("\n\n") != std::string_view::npos;
    if (::strcasecmp(method.c_str(), "POST") != 0) return false;
    std::size_t sep = request.find("\r\n\r\n");
    if (sep == std::string_view::npos) sep = request.find("\n\n");
    if (sep == std::string_view::npos) return false;
    const std::string lower = LowerCase(request);
    auto at = lower.find("content-length:");
    // With no Content-Length, or no digits after it, a POST counts as complete at its empty line.
    if (at == std::string::npos) return true;
    // 15 is the length of "content-length:", so p points just past the colon.
    const char* p = lower.c_str() + at + 15;
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    long long length = std::strtoll(p, &end, 10);
    if (end == p) return true;
    long long count = 0;
    // Counting starts at the separator, whose CR and LF bytes are skipped along with every line
    // break in the body. Example: Content-Length 7 and the body a=1&b=2 give count 7, so the
    // request is complete.
    for (std::size_t i = sep; i < request.size(); ++i)
        if (request[i] != '\r' && request[i] != '\n') ++count;
    return count >= length;
}

std::string DecodeFormText(std::string_view text, bool fieldsToLines) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '&' && fieldsToLines) {
            out += '\n';
        } else if (c == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 &&
                   Hex(text[i + 2]) >= 0) {
            out += static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2]));
            i += 2;
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

void DecodeFormBody(std::string& request) {
    // The whole buffer is decoded, header lines included, with the fields split onto separate
    // lines.
    request = DecodeFormText(request, true);
}

}  // namespace web
