#ifndef NMUNPRIVILEGED_H
#define NMUNPRIVILEGED_H

#include <unistd.h>

#include <gtest/gtest.h>

/** Runs the caller as the unprivileged user "nobody" while it lives, when the tests run as root:
 *  file permissions do not stop root. */
class NMUnprivileged
{
public:
    NMUnprivileged()
    {
        if (geteuid() == 0)
        {
            // the real user too: access checks ask for it; the saved one brings root back
            mSwitched = setresuid(65534, 65534, 0) == 0;
        }
    }
    ~NMUnprivileged()
    {
        if (mSwitched)
        {
            EXPECT_EQ(setresuid(0, 0, 0), 0);
        }
    }
    NMUnprivileged(const NMUnprivileged&) = delete;
    NMUnprivileged& operator=(const NMUnprivileged&) = delete;

private:
    bool mSwitched = false;
};
#endif
