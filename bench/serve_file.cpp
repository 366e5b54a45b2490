// A minimal HTTP server for download benchmarks: answers every GET with the given file
// through sendfile(), so the server is never what limits the clients being measured.
//   bench_serve_file FILE   prints the port on standard output, serves until killed
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_serve_file FILE\n");
    return 2;
  }
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 16) != 0) return 1;
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::printf("%d\n", ntohs(addr.sin_port));
  std::fflush(stdout);
  const std::string path = argv[1];
  while (true) {
    int client = ::accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    std::thread([client, path] {
      char buf[8192];
      std::string req;
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
      }
      int fd = ::open(path.c_str(), O_RDONLY);
      struct stat st {};
      ::fstat(fd, &st);
      std::string head =
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: " +
          std::to_string(st.st_size) + "\r\n\r\n";
      ::send(client, head.data(), head.size(), MSG_NOSIGNAL);
      off_t off = 0;
      while (off < st.st_size) {
        ssize_t n = ::sendfile(client, fd, &off, static_cast<size_t>(st.st_size - off));
        if (n <= 0) break;
      }
      ::close(fd);
      ::close(client);
    }).detach();
  }
}
