// Messages, logbook lines and the security log with its copy aside.
#include <filesystem>

#include "WebFixture.h"
#include "web/Logs.h"

namespace web::test {

class LogsTest : public WebFixture {
protected:
    WebConnection& Visitor(const std::string& request) {
        WebConnection& c = Conn("10.0.0.7", request);
        c.session = LoginFrom("10.0.0.7", "ScreenName=eve");
        return c;
    }
    // Returns a copy of the in-memory page file's current text.
    std::string Text(PageFile f) { return server->File(f).Copy(); }
};

TEST_F(LogsTest, MessagesAreEscapedNewestFirstAndBounded) {
    WebConnection& c = Visitor("POST /x HTTP/1.0\n\nmessage=<script>x</script>\r\nline2\n");
    ASSERT_EQ(PostMessage(*server, c), 0);
    c.request = "POST /x HTTP/1.0\n\nmessage=second";
    ASSERT_EQ(PostMessage(*server, c), 0);
    const std::string text = Text(PageFile::MessageFile);
    // The newer post comes first, markup is escaped, and the CR LF inside the body is stored as a
    // plain line break.
    EXPECT_LT(text.find("second"), text.find("&lt;script&gt;x&lt;/script&gt;\nline2</span>"));
    EXPECT_EQ(text.find("<script>"), std::string::npos);
    EXPECT_NE(text.find("<strong>eve@10.0.0.7</strong> wrote:\n"), std::string::npos);
    c.request = "POST /x HTTP/1.0\n\nmessage=" + std::string(30000, 'a');
    ASSERT_EQ(PostMessage(*server, c), 0);
    // A 30000-byte post leaves the message file at exactly 9999 bytes.
    EXPECT_EQ(Text(PageFile::MessageFile).size(), 9999u);

    Set("STRFILTER", "forbiddenTermNum", "1");
    Set("STRFILTER", "forbiddenTerm1", "Mud");
    c.request = "POST /x HTTP/1.0\n\nmessage=muddy";
    // The term "Mud" refuses "muddy", so the filter ignores case and matches inside words; with
    // checkUserMsg off the same text is accepted.
    EXPECT_EQ(PostMessage(*server, c), -1);
    server->settings.checkUserMsg = 0;
    EXPECT_EQ(PostMessage(*server, c), 0);
}

TEST_F(LogsTest, ActionsAreLoggedOnceWithTheirTexts) {
    WebConnection& c = Visitor("");
    WebSession& s = server->sessions[c.session];
    std::string text;
    SetAction(s, 101);
    ASSERT_EQ(MakeActionText(*server, c, 0, text, 1024), 0);
    // Action 101 is asked for twice and once more as 102, yet the log holds one "Successful login"
    // and no "Repeated" line, although 102's text is returned to the caller.
    ASSERT_EQ(MakeActionText(*server, c, 0, text, 1024), 0);
    SetAction(s, 102);
    ASSERT_EQ(MakeActionText(*server, c, 0, text, 1024), 0);
    EXPECT_EQ(text, "Repeated login\n");
    const std::string log = Text(PageFile::LogFile);
    EXPECT_NE(log.find("<strong>eve</strong>: <span class=\"l\">Successful login</span>\n<br>"),
              std::string::npos);
    EXPECT_EQ(log.find("Successful login", log.find("Successful login") + 1), std::string::npos);
    EXPECT_EQ(log.find("Repeated"), std::string::npos);
}

TEST_F(LogsTest, FullSecurityLogIsCopiedAsideWithPasswordsHidden) {
    WebConnection& c = Conn("10.0.0.8", "POST /x HTTP/1.0\n\nUsername=u\nPassword=hunter2\n");
    WriteSecurityLog(*server, c);
    std::string log = Text(PageFile::SecurityLogFile);
    EXPECT_NE(log.find("[10.0.0.8]\nPOST /x"), std::string::npos);
    // Each entry starts with the bracketed peer address and the request; the seven-letter password
    // becomes seven asterisks.
    EXPECT_NE(log.find("Password=*******\n"), std::string::npos);

    // Each entry of this size overflows the log, so each of the two writes copies the full log
    // aside as a SECURITYLOG_ file in TEMP.
    c.request = std::string(kSecurityLogCapacity - 10, 'x');
    WriteSecurityLog(*server, c);
    WriteSecurityLog(*server, c);
    int copies = 0;
    for (const auto& e : std::filesystem::directory_iterator(root + "/TEMP"))
        if (e.path().filename().string().rfind("SECURITYLOG_", 0) == 0) ++copies;
    EXPECT_EQ(copies, 2);
    EXPECT_TRUE(std::filesystem::exists(root + "/TEMP/SECURITYLOG.TXT"));
    EXPECT_LT(Text(PageFile::SecurityLogFile).size(),
              static_cast<std::size_t>(kSecurityLogCapacity));
}

}  // namespace web::test
