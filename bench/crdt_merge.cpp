// crdt_merge: times merge_updates on the update log of the real editing trace, in the scenarios
// bench/crdt_merge.mjs prepares (and compares with the peers):
//   S1 merge all: merge(every update of the log)
//   S2 compaction: merge(S2 input: a half-trace state plus the next 300 updates)
//   S3 load: merge(S3 input: the whole state plus a one-character update of another client)
//   S4 chunks: state = merge([state, next 300 updates]) from the start to the end of the log;
//      the time is the total of all steps
//
//   crdt_merge LOG --s2 FILE --s3 FILE [--only S1,S2,S3,S4] [--out DIR]
//
// All files are update logs (src/crdt/update_log.h). Prints one JSON object per scenario: the
// min, median and max milliseconds, the input (merge calls and bytes), the output bytes, and the
// resident memory before the runs and at their peak (the kernel's high-water mark, reset just
// before the runs), and the most memory one merge call took (its peak over the resident memory
// just before it, in one more run). With --out, writes each scenario's result to
// DIR/<scenario>.bin.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crdt/crdt.h"
#include "crdt/update_log.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << path << "\n";
    std::exit(2);
  }
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string_view> split(const std::string& log, const std::string& path) {
  auto records = qv::crdt::split_update_log(log);
  if (!records.ok()) {
    std::cerr << path << ": " << records.error().message << "\n";
    std::exit(2);
  }
  return *records;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
long status_bytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1)) * 1024;
  }
  return -1;
}

bool reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out.flush());
}

// Memory one merge call takes: the kernel's high-water mark during the call over the resident
// memory just before it (the inputs are the caller's and already resident). Memory the allocator
// kept from earlier calls is given back first, or reusing it would hide what the call needs.
struct Probe {
  long largest_extra = 0;
};

std::string merge_or_die(const std::vector<std::string_view>& list, Probe* probe) {
  long before = 0;
  if (probe != nullptr) {
    malloc_trim(0);
    before = status_bytes("VmRSS");
    reset_peak();
  }
  auto merged = qv::crdt::merge_updates(list);
  if (!merged.ok()) {
    std::cerr << "merge failed: " << merged.error().message << "\n";
    std::exit(1);
  }
  if (probe != nullptr)
    probe->largest_extra = std::max(probe->largest_extra, status_bytes("VmHWM") - before);
  return std::move(*merged);
}

struct Outcome {
  std::string merged;
  std::size_t calls = 0;
  std::size_t input_bytes = 0;  // every byte passed to a merge call
  std::size_t largest_call_bytes = 0;
};

struct Scenario {
  std::string name;
  int warmup;
  int reps;
  std::function<Outcome(Probe*)> run;
};

std::size_t bytes_of(const std::vector<std::string_view>& list) {
  std::size_t n = 0;
  for (std::string_view u : list) n += u.size();
  return n;
}

Scenario one_merge(std::string name, int warmup, int reps,
                   const std::vector<std::string_view>& list) {
  return {std::move(name), warmup, reps, [&list](Probe* probe) {
            std::size_t bytes = bytes_of(list);
            return Outcome{merge_or_die(list, probe), 1, bytes, bytes};
          }};
}

// S4: the store's compaction over the whole session, the state passed in again each time.
Scenario chunks(const std::vector<std::string_view>& log) {
  constexpr std::size_t kChunk = 300;
  return {"S4", 0, 3, [&log](Probe* probe) {
            Outcome o;
            std::vector<std::string_view> list;
            for (std::size_t i = 0; i < log.size(); i += kChunk) {
              list.clear();
              if (o.calls > 0) list.push_back(o.merged);
              list.insert(list.end(), log.begin() + i,
                          log.begin() + std::min(log.size(), i + kChunk));
              std::size_t b = bytes_of(list);
              o.input_bytes += b;
              o.largest_call_bytes = std::max(o.largest_call_bytes, b);
              o.merged = merge_or_die(list, probe);
              ++o.calls;
            }
            return o;
          }};
}

}  // namespace

int main(int argc, char** argv) {
  std::string log_path, s2_path, s3_path, out_dir, only = "S1,S2,S3,S4";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "missing value after " << a << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--s2") {
      s2_path = next();
    } else if (a == "--s3") {
      s3_path = next();
    } else if (a == "--only") {
      only = next();
    } else if (a == "--out") {
      out_dir = next();
    } else if (log_path.empty()) {
      log_path = a;
    } else {
      std::cerr << "usage: crdt_merge LOG --s2 FILE --s3 FILE [--only S1,S2,S3,S4] [--out DIR]\n";
      return 2;
    }
  }
  auto wanted = [&](const std::string& s) {
    return ("," + only + ",").find("," + s + ",") != std::string::npos;
  };
  if (log_path.empty() || (wanted("S2") && s2_path.empty()) || (wanted("S3") && s3_path.empty())) {
    std::cerr << "usage: crdt_merge LOG --s2 FILE --s3 FILE [--only S1,S2,S3,S4] [--out DIR]\n";
    return 2;
  }

  std::string log_bytes = read_file(log_path);
  std::vector<std::string_view> log = split(log_bytes, log_path);
  std::string s2_bytes = wanted("S2") ? read_file(s2_path) : std::string();
  std::string s3_bytes = wanted("S3") ? read_file(s3_path) : std::string();
  std::vector<std::string_view> s2 =
      wanted("S2") ? split(s2_bytes, s2_path) : std::vector<std::string_view>();
  std::vector<std::string_view> s3 =
      wanted("S3") ? split(s3_bytes, s3_path) : std::vector<std::string_view>();

  std::vector<Scenario> scenarios;
  if (wanted("S1")) scenarios.push_back(one_merge("S1", 1, 7, log));
  if (wanted("S2")) scenarios.push_back(one_merge("S2", 5, 31, s2));
  if (wanted("S3")) scenarios.push_back(one_merge("S3", 5, 31, s3));
  if (wanted("S4")) scenarios.push_back(chunks(log));

  for (Scenario& s : scenarios) {
    long rss_before = status_bytes("VmRSS");
    bool peak_reset = reset_peak();
    Outcome o;
    for (int i = 0; i < s.warmup; ++i) o = s.run(nullptr);
    std::vector<double> ms;
    for (int i = 0; i < s.reps; ++i) {
      o = Outcome{};
      auto t0 = std::chrono::steady_clock::now();
      o = s.run(nullptr);
      auto t1 = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    long peak = status_bytes("VmHWM");
    std::sort(ms.begin(), ms.end());
    Probe probe;  // one more, untimed run that measures every merge call
    s.run(&probe);
    if (!out_dir.empty()) {
      std::ofstream f(out_dir + "/" + s.name + ".bin", std::ios::binary);
      f.write(o.merged.data(), static_cast<std::streamsize>(o.merged.size()));
    }
    std::ostringstream j;
    j << "{\"scenario\":\"" << s.name << "\",\"reps\":" << s.reps << ",\"minMs\":" << ms.front()
      << ",\"medianMs\":" << ms[ms.size() / 2] << ",\"maxMs\":" << ms.back()
      << ",\"calls\":" << o.calls << ",\"inputBytes\":" << o.input_bytes
      << ",\"largestCallBytes\":" << o.largest_call_bytes << ",\"outputBytes\":" << o.merged.size()
      << ",\"rssBeforeBytes\":" << rss_before << ",\"peakRssBytes\":" << peak
      << ",\"largestMergeExtraBytes\":" << probe.largest_extra
      << ",\"peakIsTimedOnly\":" << (peak_reset ? "true" : "false") << "}";
    std::cout << j.str() << std::endl;
  }
  return 0;
}
