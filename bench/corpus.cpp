// Generates the benchmark corpora, deterministically from a seed, and the
// bytes a converted file must have. It computes checksums on its own, without
// the converter's code, so that comparing the converter's output with what it
// writes checks the converter independently.
//
//   korvane_corpus fleet DIR COUNT SEED [converted]
//       COUNT files of about 100 lines (about 4 KB) named R000000.pid ...:
//       even numbers version "1.0" with LF line breaks, odd numbers version
//       "1.1" with CR LF line breaks and a correct checksum line. With
//       "converted", the files that converting them must give instead.
//   korvane_corpus small DIR COUNT SEED [converted]
//       the same with 3 parameter lines a file (about 150 bytes): many
//       files whose work is mostly the folders'.
//   korvane_corpus big PATH MEGABYTES SEED FORM
//       one file of about MEGABYTES million bytes, lines of about 24 bytes;
//       FORM is "1.1" (robot-key, version, body and a correct checksum line,
//       CR LF: converting it gives the same bytes back), "1.0" (the same
//       without the version line) or "1.0-converted" (what converting the "1.0"
//       form must give). PATH "-" writes to standard output; the robot key is
//       then taken from the environment variable KORVANE_KEY.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// splitmix64: small, fast, and the same on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned bound) { return static_cast<unsigned>(Next() % bound); }

 private:
  uint64_t state_;
};

// The checksum of a converted file, computed the plain way: signed bytes,
// wrapping 32-bit arithmetic.
class Sum {
 public:
  void Add(const std::string& bytes) {
    for (const char c : bytes) value_ += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  }
  uint32_t value() const { return value_; }

 private:
  uint32_t value_ = 0;
};

// `contentSum` covers the version line and every body line, each with its
// CR LF; the sum that is checksummed stops at the last byte of the last body
// line, so one CR LF (13 + 10) comes off.
int32_t ChecksumOf(uint32_t contentSum, const std::string& key) {
  contentSum -= 23;
  Sum keySum;
  keySum.Add(key);
  return static_cast<int32_t>(contentSum * keySum.value()) % 13131313;
}

const char* const kParts[] = {"axis", "joint", "motor", "servo", "gripper", "link", "arm"};
const char* const kNames[] = {"kp", "ki", "kd", "speed", "accel", "limit", "offset", "torque"};

// One parameter line, without its line break. Now and then a comment with
// bytes above 127, whose signed value the checksum must take.
std::string ParameterLine(Random& random, bool wide) {
  char line[128];
  if (random.Below(500) == 0) return "# \xDC" "berpr\xFC" "fung " + std::to_string(random.Below(100000));
  const int length = std::snprintf(line, sizeof line, "%s%u.%s=%s%u.%06u", kParts[random.Below(7)], random.Below(10),
                                   kNames[random.Below(8)], random.Below(4) == 0 ? "-" : "", random.Below(100),
                                   random.Below(1000000));
  std::string text(line, static_cast<size_t>(length));
  if (wide) text += " ; unit=" + std::to_string(random.Below(1000)) + " ; rev=" + std::to_string(random.Below(100));
  return text;
}

std::string KeyOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

class Output {
 public:
  explicit Output(const std::string& path) : file_(path == "-" ? stdout : std::fopen(path.c_str(), "wb")) {
    if (file_ == nullptr) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
  void Put(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
    written_ += text.size();
  }
  uint64_t written() const { return written_; }
  void Close() {
    if ((file_ != stdout ? std::fclose(file_) : std::fflush(file_)) != 0 || failed_) {
      std::fputs("korvane_corpus: write failed\n", stderr);
      std::exit(1);
    }
  }

 private:
  FILE* file_;
  uint64_t written_ = 0;
  bool failed_ = false;
};

void WriteFleet(const std::string& directory, unsigned count, uint64_t seed, bool converted, int lines) {
  Random random(seed);
  for (unsigned i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "R%06u.pid", i);
    Output out(directory + "/" + name);
    const bool version11 = i % 2 == 1;
    const std::string lineBreak = version11 || converted ? "\r\n" : "\n";
    const std::string key = KeyOf(name);
    Sum content;
    if (version11 || converted) {
      out.Put("Robot-Key: " + key + "\r\nPid-Version: 1.1\r\n");
      content.Add("Pid-Version: 1.1\r\n");
    }
    for (int line = 0; line < lines; ++line) {
      const std::string text = ParameterLine(random, true) + lineBreak;
      out.Put(text);
      content.Add(text);
    }
    // A "1.0" file ends in a line feed, so it has an empty last line, and its
    // conversion adds another one.
    if (converted && !version11) {
      out.Put("\r\n\r\n");
      content.Add("\r\n\r\n");
    }
    if (version11 || converted) out.Put("Checksum: " + std::to_string(ChecksumOf(content.value(), key)));
    out.Close();
  }
}

void WriteBig(const std::string& path, uint64_t megabytes, uint64_t seed, const std::string& form) {
  const bool withVersion = form == "1.1";
  const bool converted = form == "1.0-converted";
  if (!withVersion && !converted && form != "1.0") {
    std::fprintf(stderr, "korvane_corpus: unknown form %s\n", form.c_str());
    std::exit(2);
  }
  const char* envKey = std::getenv("KORVANE_KEY");
  const std::string key = path == "-" ? (envKey != nullptr ? envKey : "") : KeyOf(path);
  const uint64_t target = megabytes * 1000000;
  Random random(seed);
  Output out(path);
  Sum content;
  out.Put("Robot-Key: " + key + "\r\n");
  if (withVersion || converted) {
    out.Put("Pid-Version: 1.1\r\n");
    content.Add("Pid-Version: 1.1\r\n");
  }
  // Lines are gathered into blocks so that the generator itself is quick.
  // The body alone decides where they stop, so that every form of a file
  // has the same lines whatever its header.
  std::string block;
  uint64_t body = 0;
  while (body + block.size() < target) {
    block += ParameterLine(random, false);
    block += "\r\n";
    if (block.size() >= (1 << 20)) {
      content.Add(block);
      out.Put(block);
      body += block.size();
      block.clear();
    }
  }
  content.Add(block);
  out.Put(block);
  // A converted "1.0" file gains one empty body line before its checksum.
  if (converted) {
    out.Put("\r\n");
    content.Add("\r\n");
  }
  out.Put("Checksum: " + std::to_string(ChecksumOf(content.value(), key)));
  out.Close();
}

}  // namespace

int main(int argc, char** argv) {
  const bool converted = argc == 6 && std::strcmp(argv[5], "converted") == 0;
  const bool small = argc > 1 && std::strcmp(argv[1], "small") == 0;
  if ((argc == 5 || converted) && (std::strcmp(argv[1], "fleet") == 0 || small)) {
    WriteFleet(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)), std::strtoull(argv[4], nullptr, 10),
               converted, small ? 3 : 100);
    return 0;
  }
  if (argc == 6 && std::strcmp(argv[1], "big") == 0) {
    WriteBig(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10), argv[5]);
    return 0;
  }
  std::fputs("usage: korvane_corpus fleet|small DIR COUNT SEED [converted]\n"
             "       korvane_corpus big PATH MEGABYTES SEED 1.1|1.0|1.0-converted\n",
             stderr);
  return 2;
}
