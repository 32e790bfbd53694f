// Builds the station's web server into the program: start and stop, housekeeping in the main
// tick, and the rover seam that web driving uses.
#pragma once

#include <memory>

#include "app/Application.h"
#include "app/CommandLine.h"

namespace web {
class DriveTarget;
class PictureSource;
}  // namespace web

namespace app {

// Owns the web server and its seams for the program's run.
class WebWiring {
public:
    virtual ~WebWiring() = default;
};

// Fills the web server's hooks; the returned object must outlive the application's run. Web
// moves drive the rover through roverDrive (none: the web side starts no moves); "~image" asks
// the camera through pictures (none: the no-camera picture).
std::unique_ptr<WebWiring> WireWeb(Application& application, Services services,
                                   web::DriveTarget* roverDrive, web::PictureSource* pictures);
// --add-user: reads the password from standard input and adds the user. The exit status.
int AddWebUserFromCommandLine(const CommandLine& cl);

}  // namespace app
