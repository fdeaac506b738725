// The unit whose compiled GoogleTest header the test programs reuse.
#include <gtest/gtest.h>
