#include "Services/Store/WalletDocument.h"

#include <gtest/gtest.h>
