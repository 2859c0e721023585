// Stage four: draws. A compiled generator is read-only, so one may serve any number of draws at
// once; all randomness comes from the caller's seeded ChaCha12 stream, so a seed reproduces its
// samples. A class picks uniformly among all its characters (one draw over the running totals of
// its range sizes), a repetition picks its count uniformly between its bounds, and an
// alternation picks a branch uniformly.
#include "pattern/pattern.hpp"

#include <algorithm>
#include <utility>

#include "pattern/utf8.hpp"

namespace quorvane::pattern {
namespace {

using GenNode = RegexGenerator::Node;

void draw(const GenNode& node, support::ChaCha12Rng& rng, std::string& out) {
  switch (node.kind) {
    case GenNode::Kind::Literal:
      out += node.text;
      return;
    case GenNode::Kind::Class: {
      const std::uint64_t pick = support::uniform_below(rng, node.ends.back());
      const auto it = std::ranges::upper_bound(node.ends, pick);
      const auto i = static_cast<std::size_t>(it - node.ends.begin());
      const std::uint64_t before = i == 0 ? 0 : node.ends[i - 1];
      append_utf8(out, node.ranges[i].first + static_cast<char32_t>(pick - before));
      return;
    }
    case GenNode::Kind::Repeat: {
      const std::uint64_t n = support::uniform_between(rng, node.min, node.max);
      const GenNode& item = node.children[0];
      if (item.kind == GenNode::Kind::Literal) {
        if (item.text.size() == 1) {
          out.append(n, item.text[0]);
          return;
        }
        out.reserve(out.size() + n * item.text.size());
        for (std::uint64_t i = 0; i < n; ++i) out += item.text;
        return;
      }
      for (std::uint64_t i = 0; i < n; ++i) draw(item, rng, out);
      return;
    }
    case GenNode::Kind::Concat:
      for (const auto& child : node.children) draw(child, rng, out);
      return;
    case GenNode::Kind::Alternation:
      draw(node.children[support::uniform_below(rng, node.children.size())], rng, out);
      return;
  }
}

}  // namespace

std::string regex_generate(const RegexGenerator& generator, support::ChaCha12Rng& rng) {
  std::string out;
  draw(generator.root, rng, out);
  return out;
}

std::vector<std::string> regex_samples(const RegexGenerator& generator,
                                       support::ChaCha12Rng& rng, std::size_t count) {
  std::vector<std::string> samples;
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::string sample = regex_generate(generator, rng);
    if (sample.size() > kRegexSamplesMaxBytes - total) break;
    total += sample.size();
    samples.push_back(std::move(sample));
  }
  return samples;
}

}  // namespace quorvane::pattern
