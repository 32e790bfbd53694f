// A web server state on a manual clock over a small installation in a temporary folder, with
// connections that carry a request from an address of the test's choice.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Profile.h"
#include "platform/Clock.h"
#include "unit/FreshDir.h"
#include "web/ServerState.h"

namespace web::test {

class WebFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = unit_testing::FreshDir("sp-webunit").string();
        std::filesystem::create_directories(root + "/SIRWDOCS");
        std::filesystem::create_directories(root + "/TEMP");
        WriteFile(root + "/sandpiper.ini", "[SERVER]\nDefaultUserAuthorizationLevel=2\n");
        profile = std::make_unique<core::Profile>(root + "/sandpiper.ini");
        server = std::make_unique<ServerState>(
            *profile, clock, [this](const std::string& t) { errors.push_back(t); });
        server->settings = ReadServerSettings(*profile);
        server->paths = ReadServerPaths(*profile, root);
        for (int i = 0; i < kPageFileCount; ++i) {
            const int capacity = LogCapacity(static_cast<PageFile>(i));
            server->files[i] = std::make_unique<MemoryFile>("", capacity > 0 ? capacity : 4096);
        }
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    void Set(const char* section, const std::string& key, const std::string& value) {
        profile->WriteString(section, key, value);
    }
    // A connection from address carrying request.
    WebConnection& Conn(const std::string& address, const std::string& request) {
        conns.push_back(std::make_unique<WebConnection>());
        conns.back()->peerAddress = address;
        conns.back()->request = request;
        return *conns.back();
    }

    // Logs in from address with the form fields; the session or Login's refusal.
    int LoginFrom(const std::string& address, const std::string& form, bool* isNew = nullptr) {
        bool fresh = false;
        const int r = Login(*server, Conn(address, form), fresh);
        if (isNew) *isNew = fresh;
        return r;
    }

    std::string root;
    platform::ManualClock clock;
    std::unique_ptr<core::Profile> profile;
    std::unique_ptr<ServerState> server;
    std::vector<std::string> errors;
    std::vector<std::unique_ptr<WebConnection>> conns;
};

}  // namespace web::test
