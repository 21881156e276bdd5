#ifndef NMSETIFCHANGED_H
#define NMSETIFCHANGED_H

#include <utility>

/** Stores \a value in \a member when the two differ and tells whether it did, so that a setter
 *  notifies only on a real change: if (NMSetIfChanged(mFileNames, names)) emit nmChanged(); */
template <class T, class U>
bool NMSetIfChanged(T& member, U&& value)
{
    if (member == value)
    {
        return false;
    }
    member = std::forward<U>(value);
    return true;
}

#endif
