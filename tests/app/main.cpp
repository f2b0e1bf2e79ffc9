// The workspace tests need an application object, and its event loop to take results back from
// the background runs; no widget is ever made.

#include "support/PrivateHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const Support::PrivateHome home;
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
