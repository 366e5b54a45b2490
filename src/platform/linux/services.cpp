#include "platform/services.hpp"

#include <pthread.h>

namespace quorix::platform::services {

void name_this_thread(const std::string& name) {
  // The kernel keeps 15 bytes and refuses longer names.
  ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace quorix::platform::services
