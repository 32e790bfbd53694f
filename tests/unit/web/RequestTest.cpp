// Request completeness and form decoding.
#include <gtest/gtest.h>

#include "web/Request.h"

namespace web {

// GET and lower-case get complete at the blank line; a POST without Content-Length completes once
// headers end; a given length counts the body bytes after the blank line ("ab\r\ncde" is 7, at
// least 5); an unreadable length counts as none, while an overflowing one never completes.
TEST(RequestTest, CompletenessFollowsMethodAndLength) {
    struct Case {
        const char* request;
        bool complete;
    } cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", true},
        {"get / HTTP/1.0\n\n", true},
        {"GET / HTTP/1.0\r\n", false},
        {"POST /x HTTP/1.0\r\n\r\nabc", true},
        {"POST /x HTTP/1.0\r\nContent-Length: 5\r\n\r\nabc", false},
        {"POST /x HTTP/1.0\r\nContent-Length: 5\r\n\r\nab\r\ncde", true},
        {"POST /x HTTP/1.0\r\ncontent-length:x\r\n\r\n", true},
        {"POST /x HTTP/1.0\r\nContent-Length: 99999999999999999999\r\n\r\nab", false},
        {"PUT /x HTTP/1.0\r\n\r\n", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRequestComplete(c.request), c.complete) << c.request;
}

TEST(RequestTest, FormDecodingPutsFieldsOnLines) {
    // Decoding turns CR LF into LF, plus into space, %XX of either case into its character and &
    // into a new line, and keeps broken escapes as they stand.
    std::string r = "POST /a HTTP/1.0\r\n\r\nmessage=a+b%3Cc%3e&x=%zz%4";
    DecodeFormBody(r);
    EXPECT_EQ(r, "POST /a HTTP/1.0\n\nmessage=a b<c>\nx=%zz%4");
    // Words are counted from 1 and split on spaces and tabs; a missing word comes back empty.
    EXPECT_EQ(GetRequestWord("  GET\t/x  HTTP/1.0", 2), "/x");
    EXPECT_EQ(GetRequestWord("GET", 2), "");
}

}  // namespace web
