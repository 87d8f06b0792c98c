// Modules of the program's own: the first place that loads is taken, every place that does not
// is named with the system's reason, and an entry the module lacks is named.
#include "files/own_module.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"

using namespace tabtransform;

namespace {

const std::string kSample = SAMPLE_MODULE;  // the path of own_module_sample.cpp built
const std::string kMissing = "/nonexistent/tabtransform-geodesy.so";

TEST(OwnModule, TakesTheFirstPlaceThatLoadsAndFindsItsEntries) {
    const OwnModule module = OwnModule::Load({kMissing, kSample, kSample + ".other"}, "a sample");
    EXPECT_TRUE(module.Loaded());
    EXPECT_EQ(module.Path(), kSample);
    using Answer = int();
    EXPECT_EQ(module.Entry<Answer>("tabtransform_sample_answer")(), 42);
    EXPECT_EQ(module.Find("tabtransform_no_such_entry"), nullptr);
    try {
        module.Entry<Answer>("tabtransform_geodesy_make");
        ADD_FAILURE() << "an entry it lacks was found";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "the module of coordinate systems lacks tabtransform_geodesy_make");
    }
}

TEST(OwnModule, NamesEveryPlaceWhereNoneLoads) {
    // A file that is no module, and one that is not there.
    const std::string notAModule = std::string(SAMPLE_SOURCE);
    try {
        OwnModule::Load({kMissing, notAModule}, "the moves between coordinate systems");
        ADD_FAILURE() << "nothing loaded, yet no refusal";
    } catch (const ConversionError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("the moves between coordinate systems cannot be loaded; " + kMissing +
                                 ": ",
                             0),
                  0u)
            << what;
        EXPECT_NE(what.find("No such file or directory"), std::string::npos) << what;
        EXPECT_NE(what.find("; " + notAModule + ": "), std::string::npos) << what;
    }
    const OwnModule none = OwnModule::TryLoad({kMissing});
    EXPECT_FALSE(none.Loaded());
    EXPECT_EQ(none.Path(), "");
    EXPECT_EQ(none.Find("tabtransform_sample_answer"), nullptr);
}

}  // namespace
