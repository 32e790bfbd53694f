// Protected passwords of the user table: libsodium's argon2id string. A stored value not in that
// form is compared as plain text.
#pragma once

#include <string>

#include "core/Profile.h"

namespace web {

// The profile section of the user table.
inline constexpr char kPasswordSection[] = "PASSWORD";

// The protected form of a password, or empty when hashing failed.
std::string ProtectPassword(const std::string& password);
bool PasswordMatches(const std::string& stored, const std::string& typed);
// Adds the user to the PASSWORD section or replaces the entry of the same name. Returns an empty
// text or the reason for refusing.
std::string AddUser(core::Profile& profile, const std::string& name, int level,
                    const std::string& password);

}  // namespace web
