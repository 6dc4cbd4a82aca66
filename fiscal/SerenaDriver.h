#pragma once
// SerenaC: frames DLE STX, sequence, node, 00 00, command letter, key codes, DLE ETX. A sale is
// the keys a cashier would press (quantity, ESC, unit price, department key); the payment key
// closes the receipt.
#include "fiscal/RegisterLink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiostra {

uint8_t nextSerenaSequence(); // advances the shared counter; 255 wraps to 0
std::string SerenaFrame(uint8_t sequence, uint8_t node, char command, std::string_view keys);
// Key codes of one sale; nullopt when a text holds anything but digits and one decimal mark.
std::optional<std::string> SerenaKeySequence(std::string_view quantityText, std::string_view priceText,
                                             uint8_t department);
// The unit price as the keys spell it: decimal comma, at most two decimals, no trailing zeros.
std::string SerenaPriceText(double price);

// A reply is whole once a DLE ETX ends at or after its ninth byte (an 03 standing for a
// sequence, node or code byte does not end it); bytes after that DLE ETX are not read.
bool SerenaReplyComplete(std::string_view reply);
// Status byte good: (code AND 3) is 1 or 2.
bool SerenaStatusGood(uint8_t code);
std::string SerenaErrorText(uint8_t code);

uint8_t SerenaProbe(RegisterLink& link); // opens and closes the port
uint8_t SerenaSellItem(RegisterLink& link, int32_t quantity, double unitPrice, int16_t department);
uint8_t SerenaCloseReceipt(RegisterLink& link, uint8_t paymentMode);

PrintReport SerenaPrintReceipt(RegisterLink& link, const Receipt& receipt);

} // namespace kiostra
