#pragma once
// The store-details window's register connection tests: one status command in the model's
// frame, judged once, nothing stored.
#include "fiscal/RegisterLink.h"

#include <optional>
#include <string>

namespace kiostra {

bool SP300ConnectionTest(RegisterLink& link, int comPort);
// nodeText: the window's node box as typed.
bool SerenaConnectionTest(RegisterLink& link, int comPort, const std::string& nodeText);
// 0 ready, 1 busy, 4 no paper, 21 refused, 255 no answer in time.
uint8_t EpsonConnectionTest(RegisterLink& link, int comPort);

// The "Test " button: runs the test of the model setting (default "1") on the port the
// window's option names and tells the outcome. nullopt when the model has no test.
std::optional<bool> TestRegisterConnection(RegisterLink& link, int comPort, const std::string& nodeText);

} // namespace kiostra
