// SPDX-License-Identifier: Apache-2.0
#include "host/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

std::optional<TFileFault> PrivateFolderFault(int dir)
{
    struct stat st { };
    // The owner is compared with the effective user id; the owner's own permission bits are not
    // checked.
    if (fstat(dir, &st) != 0)
        return TFileFault::System;
    if (st.st_uid != geteuid())
        return TFileFault::OtherOwner;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return TFileFault::OpenToOthers;
    return std::nullopt;
}
