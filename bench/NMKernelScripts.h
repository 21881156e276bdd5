#ifndef NMKERNELSCRIPTS_H
#define NMKERNELSCRIPTS_H

/** The 3 x 3 window mean of image a as a kernel script: nine kwinVal calls, one per cell. */
constexpr const char* kWindowMeanNineCalls =
    "out = (kwinVal(a, 0, thid, addr) + kwinVal(a, 1, thid, addr) + kwinVal(a, 2, thid, addr) + "
    "kwinVal(a, 3, thid, addr) + kwinVal(a, 4, thid, addr) + kwinVal(a, 5, thid, addr) + "
    "kwinVal(a, 6, thid, addr) + kwinVal(a, 7, thid, addr) + kwinVal(a, 8, thid, addr)) / 9;";

/** The same mean as a loop over the window's cells. */
constexpr const char* kWindowMeanLoop =
    "s = 0; for (i = 0; i < numPix; i = i + 1) { s = s + kwinVal(a, i, thid, addr); } out = s / numPix;";

#endif
