// The engine's and the tests' side of platform/device/Device.h: replace how
// addresses are opened (tests record them; a headless run may log them),
// force the reachability answer, set the application identifier and clear a
// quit request. Thread-safe.
#pragma once

#include "platform/device/Device.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace s3d::device {

// Receives an address that passed the checks of Device::openUrl; answers
// whether it was opened.
using UrlOpener = std::function<bool(const std::string& url)>;

void setUrlOpener(UrlOpener opener);
// Back to starting xdg-open.
void resetUrlOpener();

// Some(value): reachability() answers value without looking at interfaces.
void setReachabilityOverride(std::optional<Reachability> value);

void setApplicationIdentifier(std::string identifier);

void clearQuitRequest();

// The checks of Device::openUrl. False with a reason when the address is refused.
bool isOpenableUrl(std::string_view url, std::string* reason = nullptr);

// What reachability() answers from the interfaces alone (no override).
Reachability probeReachability();

}  // namespace s3d::device
