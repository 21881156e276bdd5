#ifndef NMOFFSCREENBENCHMAIN_H
#define NMOFFSCREENBENCHMAIN_H

#include <benchmark/benchmark.h>

#include <QApplication>

/*! Runs the registered benchmarks in a widget application without a display. */
inline int NMRunOffscreenBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

#endif
