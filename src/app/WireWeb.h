// Builds the station's web server into the program: start and stop, housekeeping in the main
// tick, and the rover seam that web driving uses.
#pragma once

#include <memory>

#include "app/Application.h"
#include "app/CommandLine.h"

namespace web {
class DriveTarget;
class PictureSource;
}

namespace app {

// Owns the web server and its seams for the program's run.
class WebWiring {
public:
    virtual ~WebWiring() = default;
    // The camera picture that "~image" answers with (set before start-up; none: NOCAMERA).
    virtual void SetPictureSource(web::PictureSource* pictures) {}
};

// Fills the web server's hooks; the returned object must outlive the application's run. With a
// rover drive, web moves drive the rover; without one they are only timed here.
std::unique_ptr<WebWiring> WireWeb(Application& application, Services services,
                                   web::DriveTarget* roverDrive = nullptr);
// --add-user: reads the password from standard input and adds the user. The exit status.
int AddWebUserFromCommandLine(const CommandLine& cl);

}  // namespace app
