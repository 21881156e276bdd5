#ifndef NMMUTATIONFUZZ_H
#define NMMUTATIONFUZZ_H

// A small mutation fuzzer for inputs the engine reads: it mutates seed inputs (bit flips, byte
// edits, cut and copied ranges, tokens of the input's language, splices of two inputs) and hands
// each to a target for a given time. An input whose outcome the target has not reported before
// joins the corpus, so that mutations build on what reached new paths. A crash leaves the input
// in "<name>-crash.txt" in the current folder and ends the run with the signal.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace nmfuzz
{

inline const std::string*& currentInput()
{
    static const std::string* input = nullptr;
    return input;
}

inline const char*& crashFileName()
{
    static const char* name = "fuzz-crash.txt";
    return name;
}

// async-signal-safe: open, write, close, then the default action
inline void onCrash(int sig)
{
    const std::string* input = currentInput();
    if (input != nullptr)
    {
        const int fd = open(crashFileName(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            const ssize_t written = write(fd, input->data(), input->size());
            (void)written;
            close(fd);
        }
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

/** One mutation of \a text. */
inline void mutate(std::string& text, const std::vector<std::string>& corpus, const std::vector<std::string>& tokens,
                   std::mt19937_64& rng)
{
    const auto pick = [&rng](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::size_t pos = pick(text.size() + 1);
    switch (pick(8))
    {
    case 0:
        if (!text.empty())
        {
            text[pick(text.size())] ^= static_cast<char>(1u << pick(8));
        }
        break;
    case 1:
        if (!text.empty())
        {
            text[pick(text.size())] = static_cast<char>(pick(256));
        }
        break;
    case 2: text.insert(pos, 1, static_cast<char>(pick(256))); break;
    case 3: text.erase(pos, pick(16) + 1); break;
    case 4:
    {
        // a range copied elsewhere: repeated structure, deep nesting
        const std::size_t from = pick(text.size() + 1);
        const std::string part = text.substr(from, pick(64) + 1);
        text.insert(pick(text.size() + 1), part);
        break;
    }
    case 5:
    case 6:
        if (!tokens.empty())
        {
            text.insert(pos, tokens[pick(tokens.size())]);
        }
        break;
    default:
    {
        const std::string& other = corpus[pick(corpus.size())];
        const std::size_t cut = pick(other.size() + 1);
        text = text.substr(0, pos) + other.substr(cut);
        break;
    }
    }
}

/** Runs \a target on mutations of \a seeds for argv[1] seconds (600 by default) and prints the
 *  number of runs; \a target returns the outcome of one input, a short text. */
inline int run(int argc, char** argv, const char* name, std::vector<std::string> seeds,
               const std::vector<std::string>& tokens, const std::function<std::string(const std::string&)>& target)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    static std::string crashName;
    crashName = std::string(name) + "-crash.txt";
    crashFileName() = crashName.c_str();
    for (const int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
    {
        std::signal(sig, onCrash);
    }
    if (seeds.empty())
    {
        seeds.emplace_back();
    }

    std::mt19937_64 rng(seed);
    std::vector<std::string> corpus = seeds;
    std::set<std::string> outcomes;
    const std::size_t maxCorpus = 2000;
    const std::size_t maxSize = 1 << 16;
    unsigned long long runs = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        std::string input = corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(rng)];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e)
        {
            mutate(input, corpus, tokens, rng);
        }
        if (input.size() > maxSize)
        {
            input.resize(maxSize);
        }
        currentInput() = &input;
        const std::string outcome = target(input);
        currentInput() = nullptr;
        ++runs;
        if (outcomes.insert(outcome).second && corpus.size() < maxCorpus)
        {
            corpus.push_back(input);
        }
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << name << ": " << runs << " runs in " << took << " s without a crash; " << outcomes.size()
              << " distinct outcomes, corpus of " << corpus.size() << std::endl;
    return 0;
}

} // namespace nmfuzz

#endif
