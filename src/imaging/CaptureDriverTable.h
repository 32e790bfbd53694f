// The station's drivers 0..9 drawn from several capture services: each index belongs to the
// first service that has a driver there (the cameras of the system first, then the simulated
// camera at the first index they leave free).
#pragma once

#include <vector>

#include "platform/CaptureService.h"

namespace imaging {

class CaptureDriverTable final : public platform::CaptureService {
public:
    // The services are not owned and must outlive the table and its windows.
    void Add(platform::CaptureService& service) { services_.push_back(&service); }
    bool DescribeDriver(int n, platform::CaptureDriverInfo& info) override;
    std::unique_ptr<platform::CaptureWindow> CreateWindow(int left, int top, int width,
                                                          int height) override;

private:
    std::vector<platform::CaptureService*> services_;
};

}  // namespace imaging
