/*
 * Starts helper programs with their standard output on a pipe, which read_line splits into lines.
 * Also speaks plain HTTP/1.1 over loopback TCP for tests that call a local server.
 */
#include "child.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>
#include <utility>

namespace quorix::test {

Child::Child(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  // The child sends its standard output into the pipe and execs the program; 127 is its exit
  // status when exec fails.
  if (pid_ == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  out_ = fds[0];
}

int Child::terminate(int seconds) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  // Polls every 50 ms, 20 times per second, so terminate(3) waits about 3 s.
  for (int waited = 0; waited < seconds * 20; ++waited) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    ::usleep(50000);
  }
  return -1;  // the destructor kills it
}

Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

std::string Child::read_line() {
  while (true) {
    auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      auto line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    char buf[4096];
    ssize_t n = ::read(out_, buf, sizeof buf);
    // At end of output or on a read error, the unfinished tail is returned and the buffer emptied,
    // so later calls give empty strings.
    if (n <= 0) return std::exchange(buffer_, "");
    buffer_.append(buf, static_cast<size_t>(n));
  }
}

int connect_loopback(unsigned short port, int receive_buffer) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receive_buffer > 0) ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(s);
    throw std::runtime_error("connect failed");
  }
  return s;
}

HttpReply http(unsigned short port, const std::string& method, const std::string& target,
               const std::string& extra_headers, const std::string& body) {
  int s = connect_loopback(port);
  // Content-Length is always sent, 0 for an empty body, and Connection: close lets the reply be
  // read until the server closes.
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra_headers +
                    "\r\n" + body;
  ::send(s, req.data(), req.size(), MSG_NOSIGNAL);
  std::string raw;
  char buf[8192];
  ssize_t n;
  while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) raw.append(buf, static_cast<size_t>(n));
  ::close(s);

  HttpReply reply;
  auto end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return reply;
  // The status code sits after the 9 characters of "HTTP/1.1 ", so "HTTP/1.1 404 Not Found" gives
  // 404; a reply without a blank line leaves status 0 and empty fields.
  reply.status = std::stoi(raw.substr(9, 3));
  reply.headers = raw.substr(0, end);
  // The whole header block is lower-cased, values as well as names.
  for (auto& c : reply.headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  reply.body = raw.substr(end + 4);
  return reply;
}

}  // namespace quorix::test
