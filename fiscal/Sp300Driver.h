#pragma once
// Star SP300: byte frames E5 F1 FE, command, data, XOR byte, sum byte. Probe, open, one sale
// per printable line, close with the total and the payment; DTR raised around the exchanges.
#include "fiscal/RegisterLink.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kiostra {

namespace sp300 {
constexpr uint8_t Status = 0x21;
constexpr uint8_t PrinterStatus = 0x32;
constexpr uint8_t Open = 0x60;
constexpr uint8_t Sell = 0x66;
constexpr uint8_t Close = 0x6F;
constexpr uint8_t VatRates = 0x46;
constexpr uint8_t Department = 0x47;
} // namespace sp300

// E5 F1 FE, command, data, XOR of command and data, (command + data) mod 256.
std::string SP300Frame(uint8_t command, std::string_view data);
// 4 bytes, lowest first: an amount in cents fills three, a quantity in hundredths two.
std::string SP300AmountBytes(int32_t cents);
std::string SP300QuantityBytes(int32_t hundredths);

// The register's code of a reply already read: 0 when its first byte is ACK, else its last
// byte. An empty reply has no code; the caller treats it as unanswered.
uint8_t SP300ReplyCode(const std::string& reply);

// The off-line / no-paper question is asked this many times with OK alone; from then on it
// also offers to end the receipt (Cancel: the sale returns regcode::PrinterNotReady).
inline constexpr int kPrinterQuestionsBeforeWayOut = 3;
inline constexpr const char* kPrinterWayOut =
    "\n\nΑν ο εκτυπωτής δεν μπορεί να συνεχίσει, πατήστε Άκυρο: η εκτύπωση της απόδειξης σταματά"
    " (το παραστατικό έχει ήδη καταχωρηθεί).";

// What the open's refusal 35 tells: a receipt already open on the register, to be closed there
// first.
inline constexpr const char* kReceiptAlreadyOpen =
    "Υπάρχει ανοικτή απόδειξη. Πατήστε το πλήκτρο ΜΕΤΡΗΤΑ για να κλείσει.";

uint8_t SP300Probe(RegisterLink& link); // opens the port, leaves it open
uint8_t SP300OpenReceipt(RegisterLink& link, uint8_t receiptCode);
uint8_t SP300SellItem(RegisterLink& link, int32_t quantityHundredths, int32_t totalCents, uint8_t vatPercent,
                      int16_t department);
uint8_t SP300CloseReceipt(RegisterLink& link, int32_t totalCents, uint8_t paymentMode);

PrintReport SP300PrintReceipt(RegisterLink& link, const Receipt& receipt);

} // namespace kiostra
