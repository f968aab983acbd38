/*
 * Makes the panel artwork available to the tests before the first one runs and withdraws it after
 * the last.
 */
#include "tests/panel/ArtworkFixture.h"

#include "resources/KavriResources.h"

#include <QPixmapCache>
#include <QResource>

void ArtworkEnvironment::SetUp()
{
    initKavriResources();
    ASSERT_TRUE(QResource::registerResource(QStringLiteral(KAVRI_RES_RCC_PATH)))
        << KAVRI_RES_RCC_PATH;
    // Qt counts this limit in kilobytes, so it is 1 GiB.
    QPixmapCache::setCacheLimit(1048576);
}

void ArtworkEnvironment::TearDown()
{
    QResource::unregisterResource(QStringLiteral(KAVRI_RES_RCC_PATH));
}

namespace {
// Google Test takes ownership of the object, so it must not be deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ArtworkEnvironment);
}
