// %NAME% expansion in time linear in the text and its result.
//
// The rule replaces, for each name found in the text in turn, every "%NAME%" of the text as
// it stands, left to right without overlap. Rebuilding the text for every name was
// quadratic, so the text is held instead as the runs of characters between its percent
// signs ("gaps"): a reference is a gap between two signs that spells the name, and
// replacing it joins its two neighbours around the value. Each name keeps the list of gaps
// that spell it, so a step touches only the gaps it replaces. Gaps are lists of pieces
// (views into the text and the values) and are joined without copying; a gap is spelled out
// only when it is short enough to be a name.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/env.hpp"

namespace quorix::env {

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr int no_name = -1;

struct Piece {
  std::string_view text;
  std::uint32_t next = none;
};

struct Gap {
  std::uint32_t prev = none, next = none;
  std::uint32_t first = none, last = none;  // pieces
  std::size_t length = 0;
  int name = no_name;  // the variable whose reference this gap spells
  std::uint32_t marked = 0, touched = 0;  // stamps of the step that last saw it
  bool alive = true;
};

struct Variable {
  std::string_view spelling;
  std::string value;
  std::vector<std::string_view> segments;  // the value cut at its percent signs
  bool replaces_itself = false;            // the value is "%NAME%": a step changes nothing
};

// UTF-16 code units of UTF-8 text: one per sequence, two for four-byte sequences.
std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;
    if (c >= 0xF0) ++units;
  }
  return units;
}

std::vector<std::string_view> split_at_percent(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = s.find('%');
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// The names in order of appearance: text between a "%" and the next one, "%%" skipped.
std::vector<std::string_view> referenced_names(std::string_view input) {
  std::vector<std::string_view> names;
  size_t pos = 0;
  for (;;) {
    const size_t open = input.find('%', pos);
    if (open == std::string_view::npos) break;
    const size_t close = input.find('%', open + 1);
    if (close == std::string_view::npos) break;
    if (close > open + 1) names.push_back(input.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  return names;
}

class Expansion {
 public:
  Expansion(std::string_view input, std::size_t max_bytes) : max_bytes_(max_bytes), length_(input.size()) {
    names_ = referenced_names(input);
    const Snapshot environment;
    for (auto spelling : names_) {
      if (index_.contains(spelling)) continue;
      auto value = environment.find(spelling);
      if (!value) {
        index_.emplace(spelling, no_name);
        continue;
      }
      auto& v = variables_.emplace_back(Variable{spelling, std::string(*value), {}, false});
      v.segments = split_at_percent(v.value);
      v.replaces_itself = v.segments.size() == 3 && v.segments[0].empty() && v.segments[1] == spelling &&
                          v.segments[2].empty();
      index_.emplace(spelling, static_cast<int>(variables_.size() - 1));
      longest_name_ = std::max(longest_name_, spelling.size());
    }
    spelled_by_.resize(variables_.size());

    for (auto part : split_at_percent(input)) {
      const auto g = new_gap(part);
      if (g > 0) link(g - 1, g);
      classify(g);
    }
  }

  bool run() {
    for (auto spelling : names_) {
      const int name = index_.at(spelling);
      if (name == no_name || variables_[static_cast<size_t>(name)].replaces_itself) continue;
      if (!replace(name)) return false;
    }
    return true;
  }

  std::string text() const {
    std::string out;
    out.reserve(length_);
    for (auto g = std::uint32_t{0}; g != none; g = gaps_[g].next) {
      if (g != 0) out.push_back('%');
      for (auto p = gaps_[g].first; p != none; p = pieces_[p].next) out.append(pieces_[p].text);
    }
    return out;
  }

 private:
  std::uint32_t new_gap(std::string_view content) {
    gaps_.emplace_back();
    const auto g = static_cast<std::uint32_t>(gaps_.size() - 1);
    append(g, content);
    return g;
  }

  void link(std::uint32_t left, std::uint32_t right) {
    if (left != none) gaps_[left].next = right;
    if (right != none) gaps_[right].prev = left;
  }

  void append(std::uint32_t g, std::string_view s) {
    if (s.empty()) return;
    pieces_.push_back({s, none});
    const auto p = static_cast<std::uint32_t>(pieces_.size() - 1);
    auto& gap = gaps_[g];
    if (gap.last == none) gap.first = p;
    else pieces_[gap.last].next = p;
    gap.last = p;
    gap.length += s.size();
  }

  void prepend(std::uint32_t g, std::string_view s) {
    if (s.empty()) return;
    auto& gap = gaps_[g];
    pieces_.push_back({s, gap.first});
    const auto p = static_cast<std::uint32_t>(pieces_.size() - 1);
    gap.first = p;
    if (gap.last == none) gap.last = p;
    gap.length += s.size();
  }

  // Moves the right gap's pieces to the end of the left one; the right gap ends.
  void absorb(std::uint32_t left, std::uint32_t right) {
    auto& l = gaps_[left];
    auto& r = gaps_[right];
    if (r.first != none) {
      if (l.last == none) l.first = r.first;
      else pieces_[l.last].next = r.first;
      l.last = r.last;
    }
    l.length += r.length;
    r.alive = false;
    link(left, r.next);
  }

  // Records which variable's reference the gap spells, if any.
  void classify(std::uint32_t g) {
    auto& gap = gaps_[g];
    gap.name = no_name;
    if (gap.length == 0 || gap.length > longest_name_) return;
    spelled_.clear();
    for (auto p = gap.first; p != none; p = pieces_[p].next) spelled_.append(pieces_[p].text);
    auto it = index_.find(spelled_);
    if (it == index_.end() || it->second == no_name) return;
    gap.name = it->second;
    spelled_by_[static_cast<size_t>(gap.name)].push_back(g);
  }

  bool interior(const Gap& gap) const { return gap.prev != none && gap.next != none; }

  // One step: every "%NAME%" of the current text, left to right, without overlap.
  bool replace(int name) {
    ++step_;
    const auto& variable = variables_[static_cast<size_t>(name)];
    auto candidates = std::exchange(spelled_by_[static_cast<size_t>(name)], {});
    std::vector<std::uint32_t> marked;
    for (auto g : candidates) {
      auto& gap = gaps_[g];
      if (!gap.alive || gap.name != name || gap.marked == step_ || !interior(gap)) continue;
      gap.marked = step_;
      marked.push_back(g);
    }
    // In a row of references sharing their signs ("%N%N%N%") the search takes every other one.
    std::vector<std::uint32_t> replaced;
    for (auto g : marked) {
      if (gaps_[gaps_[g].prev].marked == step_) continue;
      bool take = true;
      for (auto h = g; h != none && gaps_[h].marked == step_; h = gaps_[h].next, take = !take)
        if (take) replaced.push_back(h);
    }

    const auto& segments = variable.segments;
    std::vector<std::uint32_t> touched;
    for (auto g : replaced) {
      length_ = length_ - (variable.spelling.size() + 2) + variable.value.size();
      if (length_ > max_bytes_) return false;
      const auto left = gaps_[g].prev, right = gaps_[g].next;
      gaps_[g].alive = false;
      append(left, segments.front());
      if (segments.size() == 1) {
        absorb(left, right);
      } else {
        auto before = left;
        for (size_t i = 1; i + 1 < segments.size(); ++i) {
          const auto middle = new_gap(segments[i]);
          link(before, middle);
          classify(middle);
          before = middle;
        }
        link(before, right);
        prepend(right, segments.back());
        touched.push_back(right);
      }
      touched.push_back(left);
    }
    for (auto g : touched) {
      if (!gaps_[g].alive || gaps_[g].touched == step_) continue;
      gaps_[g].touched = step_;
      classify(g);
    }
    return true;
  }

  std::size_t max_bytes_;
  std::size_t length_;  // of the whole text, in bytes
  std::vector<std::string_view> names_;
  std::deque<Variable> variables_;  // stable: pieces view their values
  std::unordered_map<std::string_view, int> index_;
  std::vector<std::vector<std::uint32_t>> spelled_by_;  // per variable: gaps that spelled it when last changed
  std::size_t longest_name_ = 0;
  std::vector<Gap> gaps_;
  std::vector<Piece> pieces_;
  std::string spelled_;
  std::uint32_t step_ = 0;
};

std::unexpected<std::string> too_long(std::size_t max_length) {
  return std::unexpected(path_too_long + std::to_string(max_length) + " caractères");
}

}  // namespace

std::expected<std::string, std::string> expand_percent_vars(std::string_view input, std::size_t max_length) {
  if (utf16_length(input) > max_length) return too_long(max_length);
  // A UTF-16 code unit takes at most three bytes of UTF-8.
  const std::size_t max_bytes =
      max_length > std::numeric_limits<std::size_t>::max() / 3 ? std::numeric_limits<std::size_t>::max() : max_length * 3;
  Expansion expansion(input, max_bytes);
  if (!expansion.run()) return too_long(max_length);
  auto out = expansion.text();
  if (utf16_length(out) > max_length) return too_long(max_length);
  return out;
}

}  // namespace quorix::env
