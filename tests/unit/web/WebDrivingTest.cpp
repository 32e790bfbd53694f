// The move form's click sectors.
#include "WebFixture.h"
#include "web/WebDriving.h"

namespace web::test {

class WebDrivingTest : public WebFixture {};

TEST_F(WebDrivingTest, ClicksSelectTheMove) {
    struct Case {
        const char* request;
        int code;
    } cases[] = {
        {"POST /spsp~move?~1 HTTP/1.0\n\nmove.x=86\nmove.y=38", 204},
        {"POST /spsp~move?~1 HTTP/1.0\n\nmove.x=86\nmove.y=10", 203},
        {"POST /spsp~move?~1 HTTP/1.0\n\nmove.x=86\nmove.y=70", 202},
        {"POST /spsp~move?~1 HTTP/1.0\n\nmove.x=150\nmove.y=38", 201},
        {"POST /spsp~move?~1 HTTP/1.0\n\nmove.x=20\nmove.y=38", 200},
        {"POST /spsp~move?~1 HTTP/1.0\n\nforwardback.x=5\nforwardback.y=39", 203},
        {"POST /spsp~move?~1 HTTP/1.0\n\nforwardback.x=5\nforwardback.y=40", 202},
        {"POST /spsp~move?~1 HTTP/1.0\n\nleftright.x=52\nleftright.y=3", 200},
        {"POST /spsp~move?~1 HTTP/1.0\n\nleftright.x=53\nleftright.y=3", 201},
        {"POST /spsp~move?~1 HTTP/1.0\n\nmove.x=20", 204},
        {"POST /spsp~back?~1 HTTP/1.0\n\nmove.x=86\nmove.y=10", 202},
        {"POST /spsp~move?~1 HTTP/1.0\n\nspsp~left", 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseMoveForm(Conn("1.2.3.4", c.request)), c.code) << c.request;
}

}  // namespace web::test
