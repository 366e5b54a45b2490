#pragma once
// Argument decoding: each command declares its parameter names and types once; the
// bridge reads the keys in the listed order and rejects the call on the first missing
// or ill-typed key, naming the key, the command and the decoder's message. A command
// with many arguments decodes into a struct, each key declared beside the member that
// receives it. No string that reaches a handler carries a NUL character: the system
// calls behind the handlers would cut the text there.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/json.hpp"

namespace quorix::bridge {

namespace detail {

std::string json_kind(const json& v);
bool carries_nul(const json& v);
inline constexpr const char* nul_refused = "a string carries a NUL character";

template <class T>
struct Decoder;

template <>
struct Decoder<bool> {
  static std::expected<bool, std::string> decode(const json& v) {
    if (!v.is_boolean()) return std::unexpected("expected a boolean, got " + json_kind(v));
    return v.get<bool>();
  }
};

template <>
struct Decoder<std::int64_t> {
  static std::expected<std::int64_t, std::string> decode(const json& v) {
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::unexpected("integer out of range");
      return static_cast<std::int64_t>(u);
    }
    if (!v.is_number_integer()) return std::unexpected("expected an integer, got " + json_kind(v));
    return v.get<std::int64_t>();
  }
};

template <>
struct Decoder<int> {
  static std::expected<int, std::string> decode(const json& v) {
    auto wide = Decoder<std::int64_t>::decode(v);
    if (!wide) return std::unexpected(wide.error());
    if (*wide < INT32_MIN || *wide > INT32_MAX) return std::unexpected("integer out of range");
    return static_cast<int>(*wide);
  }
};

template <>
struct Decoder<double> {
  static std::expected<double, std::string> decode(const json& v) {
    if (!v.is_number()) return std::unexpected("expected a number, got " + json_kind(v));
    return v.get<double>();
  }
};

template <>
struct Decoder<std::string> {
  static std::expected<std::string, std::string> decode(const json& v) {
    if (!v.is_string()) return std::unexpected("expected a string, got " + json_kind(v));
    return v.get<std::string>();
  }
};

template <>
struct Decoder<json> {
  static std::expected<json, std::string> decode(const json& v) {
    if (!v.is_object()) return std::unexpected("expected an object, got " + json_kind(v));
    return v;
  }
};

template <class T>
struct Decoder<std::vector<T>> {
  static std::expected<std::vector<T>, std::string> decode(const json& v) {
    if (!v.is_array()) return std::unexpected("expected an array, got " + json_kind(v));
    std::vector<T> out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      auto item = Decoder<T>::decode(v[i]);
      if (!item) return std::unexpected("element " + std::to_string(i) + ": " + item.error());
      out.push_back(std::move(*item));
    }
    return out;
  }
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// The member `key` of an object, by its type; the decoder's message alone on failure.
template <class T>
std::expected<T, std::string> decode_member(const json& object, const std::string& key) {
  const json* value = nullptr;
  if (object.is_object()) {
    auto it = object.find(key);
    if (it != object.end()) value = &*it;
  }
  if (value && carries_nul(*value)) return std::unexpected(nul_refused);
  if constexpr (is_optional<T>::value) {
    if (!value || value->is_null()) return T{};
    auto inner = Decoder<typename T::value_type>::decode(*value);
    if (!inner) return std::unexpected(inner.error());
    return T{std::move(*inner)};
  } else {
    if (!value) return std::unexpected("missing required key");
    return Decoder<T>::decode(*value);
  }
}

template <class T>
std::expected<T, std::string> decode_key(const json& args, const std::string& key, const std::string& command) {
  auto decoded = decode_member<T>(args, key);
  if (!decoded)
    return std::unexpected("invalid argument `" + key + "` for command `" + command + "`: " + decoded.error());
  return decoded;
}

}  // namespace detail

// The declared parameters of a command: their types and, in the same order, their keys.
template <class... T>
struct ArgSpec {
  std::array<std::string, sizeof...(T)> keys;

  std::expected<std::tuple<T...>, std::string> decode(const json& args, const std::string& command) const {
    return decode_from<0>(args, command, std::tuple<>{});
  }

 private:
  template <size_t I, class Acc>
  std::expected<std::tuple<T...>, std::string> decode_from(const json& args, const std::string& command,
                                                           Acc acc) const {
    if constexpr (I == sizeof...(T)) {
      return acc;
    } else {
      using Ti = std::tuple_element_t<I, std::tuple<T...>>;
      auto value = detail::decode_key<Ti>(args, keys[I], command);
      if (!value) return std::unexpected(value.error());
      return decode_from<I + 1>(args, command, std::tuple_cat(std::move(acc), std::make_tuple(std::move(*value))));
    }
  }
};

template <class... T, class... Names>
ArgSpec<T...> args(Names&&... names) {
  static_assert(sizeof...(T) == sizeof...(Names), "one key per parameter");
  return ArgSpec<T...>{{std::string(std::forward<Names>(names))...}};
}

inline ArgSpec<> no_args() { return {}; }

// One key of a record: the JSON key and the struct member that receives it.
template <class S, class T>
struct Key {
  const char* name;
  T S::*member;
};

template <class S, class T>
constexpr Key<S, T> key(const char* name, T S::*member) {
  return {name, member};
}

// The arguments of a command that takes one struct, decoded key by key in the listed order.
template <class S, class... T>
struct RecordSpec {
  std::tuple<Key<S, T>...> keys;

  std::expected<std::tuple<S>, std::string> decode(const json& args, const std::string& command) const {
    S out{};
    std::string error;
    auto read = [&](const auto& k) {
      using Member = std::remove_cvref_t<decltype(out.*(k.member))>;
      auto value = detail::decode_key<Member>(args, k.name, command);
      if (!value) {
        error = std::move(value.error());
        return false;
      }
      out.*(k.member) = std::move(*value);
      return true;
    };
    // && stops at the first rejected key, like the positional decoder.
    if (!std::apply([&](const auto&... k) { return (read(k) && ...); }, keys)) return std::unexpected(std::move(error));
    return std::tuple<S>{std::move(out)};
  }
};

template <class S, class... T>
RecordSpec<S, T...> record(Key<S, T>... keys) {
  return RecordSpec<S, T...>{{keys...}};
}

// A struct met inside an argument (an element of an array of records), decoded from a JSON
// object key by key, each key declared beside its member. A subsystem's commands.cpp
// declares it as the struct's decoder:
//   template <> struct detail::Decoder<Package> {
//     static auto decode(const json& v) { return decode_object(v, key("model", &Package::model)); }
//   };
template <class S, class... T>
std::expected<S, std::string> decode_object(const json& v, Key<S, T>... keys) {
  if (!v.is_object()) return std::unexpected("expected an object, got " + detail::json_kind(v));
  S out{};
  std::string error;
  auto read = [&](const auto& k) {
    using Member = std::remove_cvref_t<decltype(out.*(k.member))>;
    auto value = detail::decode_member<Member>(v, k.name);
    if (!value) {
      error = std::string("key `") + k.name + "`: " + value.error();
      return false;
    }
    out.*(k.member) = std::move(*value);
    return true;
  };
  if (!(read(keys) && ...)) return std::unexpected(std::move(error));
  return out;
}

}  // namespace quorix::bridge
