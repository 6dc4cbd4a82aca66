#pragma once
// Epson 210: ENQ/ACK, then STX, a command text whose fields end in "/", its two-digit
// checksum, ETX; the register answers ACK and a reply STX … ETX with the status in
// characters 2-3 and the printer state in 5-6.
#include "fiscal/RegisterLink.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kiostra {

// (sum of the bytes as sent, in the OEM code page) mod 256 mod 100, two digits.
std::string EpsonChecksum(std::string_view sentBytes);
std::string EpsonFrame(std::string_view commandBytes);
// Plain decimal with ".": 7 significant digits, no trailing zeros, ".00" for a whole value.
std::string EpsonNumberText(double value);
std::string EpsonSellCommand(std::string_view description, int32_t quantity, double lineTotal, uint8_t vatPercent,
                             uint8_t department);
std::string EpsonPaymentCommand(double total, uint8_t paymentMode);

// The reply of an exchange, read by position; any position a short reply lacks makes it a
// failed exchange.
struct EpsonReply {
    std::string bytes;
    bool frameSent = false; // the command went out after the register's ACK to the ENQ
    // More than one reply came for the command: one of them is a late answer to an earlier
    // command, and the replies carry nothing that tells which, so none is read as its answer.
    bool another = false;
    std::optional<int> status() const;             // characters 2-3 as hexadecimal
    std::optional<std::string> statusText() const; // characters 2-3 as received
    std::optional<std::string> state() const;      // characters 5-6
};

// ENQ/ACK, the frame, its ACK, the reply from its STX to its ETX (bytes before the STX are noise;
// a second reply beside it marks it `another`). 0 with the reply, 21 NAK (or an empty answer),
// 255 time-out.
uint8_t EpsonExchange(RegisterLink& link, std::string_view commandBytes, EpsonReply& reply);

uint8_t EpsonProbe(RegisterLink& link, int comPort);
uint8_t EpsonSellItem(RegisterLink& link, std::string_view description, int32_t quantity, float lineTotal,
                      uint8_t vatPercent, uint8_t department);
uint8_t EpsonCloseReceipt(RegisterLink& link, float total, uint8_t paymentMode);

PrintReport EpsonPrintReceipt(RegisterLink& link, const Receipt& receipt);

} // namespace kiostra
