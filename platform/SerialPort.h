#pragma once
// The serial port of a cash register (MSComm stand-in) on POSIX termios: raw 9600 8N1,
// no flow control. Bytes go in and out unchanged.
#include <string>
#include <string_view>

namespace kiostra {

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // COM1/COM2 as device paths: KIOSTRA_COM1 / KIOSTRA_COM2, else /dev/ttyS0 / /dev/ttyS1.
    static std::string devicePath(int comPort);

    bool open(const std::string& device); // false with lastError() set
    bool openCom(int comPort) { return open(devicePath(comPort)); }
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // DTR on or off. A device that has no modem lines (a pseudo-terminal) ignores it and
    // dtrFailed() records that.
    void setDtr(bool on);
    bool dtrFailed() const { return dtrFailed_; }

    int bytesWaiting();                 // InBufferCount
    std::string readAll();              // Input: everything waiting, removed
    bool write(std::string_view bytes); // Output: all bytes, false on failure
    bool hungUp();                      // the far side closed
    const std::string& lastError() const { return error_; }

private:
    int fd_ = -1;
    bool dtrFailed_ = false;
    bool hungUp_ = false; // a read saw end of file or EIO
    std::string error_;
};

} // namespace kiostra
