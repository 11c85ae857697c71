// The plug-in module as a VST3 host meets it first: the shared object's entry points
// and the class factory, read through the VST3 interfaces alone.
#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
struct LoadedModule
{
    explicit LoadedModule (const std::string& path)
    {
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        entered = entry != nullptr && entry (handle);
        auto* getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));
        if (entered && getFactory != nullptr)
            factory = getFactory();
    }

    ~LoadedModule()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
};

std::string modulePath()
{
    return std::string (NSP_VST3_BUNDLE) + "/Contents/x86_64-linux/NSPWin.so";
}
}

TEST (Vst3Module, FactoryNamesTheVendorAndTwoClasses)
{
    LoadedModule module (modulePath());
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_TRUE (module.entered);
    ASSERT_NE (module.factory, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Qarsten Instrument Sounds");

    ASSERT_EQ (module.factory->countClasses(), 2);
    std::vector<std::string> categories;
    for (int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        PClassInfo classInfo {};
        ASSERT_EQ (module.factory->getClassInfo (i, &classInfo), kResultOk);
        EXPECT_STREQ (classInfo.name, "Demo - Velmora");
        categories.emplace_back (classInfo.category);
    }
    EXPECT_EQ (categories, (std::vector<std::string> { "Audio Module Class", "Component Controller Class" }));
}

TEST (Vst3Module, ProcessorClassIsAnInstrumentOfVersion284)
{
    LoadedModule module (modulePath());
    ASSERT_NE (module.factory, nullptr);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (module.factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    ASSERT_NE (factory2, nullptr);

    PClassInfo2 processor {};
    ASSERT_EQ (factory2->getClassInfo2 (0, &processor), kResultOk);
    EXPECT_STREQ (processor.category, "Audio Module Class");
    EXPECT_STREQ (processor.subCategories, "Instrument");
    EXPECT_STREQ (processor.vendor, "Qarsten Instrument Sounds");
    EXPECT_STREQ (processor.version, "2.8.4");
    EXPECT_STREQ (processor.sdkVersion, "VST 3.7.2");
    factory2->release();
}
