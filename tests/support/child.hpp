#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace quorix::test {

// A long-running program started for a test; killed when the object goes.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line of standard output (without its line feed); empty on end of output.
  std::string read_line();
  pid_t pid() const { return pid_; }
  // Asks the program to end (SIGTERM) and waits up to `seconds` for it; its wait status, or
  // -1 when it was still running (it is then killed).
  int terminate(int seconds);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

struct HttpReply {
  int status = 0;
  std::string headers;  // raw header block, lower-cased names
  std::string body;
};

// A TCP connection to 127.0.0.1:port; throws when it is refused. A receive buffer size given
// here is set before connecting, which keeps the window the server may fill small.
int connect_loopback(unsigned short port, int receive_buffer = 0);

// One HTTP/1.1 request to 127.0.0.1:port with "Connection: close"; `extra_headers`
// are complete header lines ending in CRLF.
HttpReply http(unsigned short port, const std::string& method, const std::string& target,
               const std::string& extra_headers = "", const std::string& body = "");

}  // namespace quorix::test
