#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "station/publish/BrokerOptions.h"
#include "station/publish/FleetCollector.h"
#include "station/publish/RecordSpool.h"
#include "support/TempDir.h"

namespace zt::station {
namespace {

std::vector<SpooledRecord> ReadAll(RecordSpool& spool, uint64_t from) {
    std::vector<SpooledRecord> records;
    std::string error;
    EXPECT_TRUE(spool.Read(from, 1000, &records, &error)) << error;
    return records;
}

// The log is the queue: what the broker acknowledged is never sent again
// after a restart, a line still being written is not sent half, and a
// position that does not fit the log (it was replaced) sends everything again
// rather than skipping records.
TEST(RecordSpool, ResumesAfterTheAcknowledgedRecordAndStartsOverForAReplacedLog) {
    test::TempDir dir;
    const auto log = dir.path / "station.jsonl";
    test::WriteText(log, "{\"n\":1}\n{\"n\":2}\nnot a record\n{\"n\":3}\n{\"n\":4,\"torn\"");
    std::string error;
    {
        RecordSpool spool(log.string());
        ASSERT_TRUE(spool.Open(&error)) << error;
        const auto records = ReadAll(spool, spool.Delivered());
        ASSERT_EQ(records.size(), 4u);  // the torn line waits
        EXPECT_EQ(records[0].payload, "{\"n\":1,\"recordId\":\"" + RecordIdOf("{\"n\":1}") + "\"}");
        EXPECT_EQ(records[2].payload, "");  // not sent
        size_t waiting = 0;
        ASSERT_TRUE(spool.CountWaiting(&waiting, &error));
        EXPECT_EQ(waiting, 4u);
        spool.MarkDelivered(records[1].end, records[1].id, 2);
        ASSERT_TRUE(spool.CountWaiting(&waiting, &error));
        EXPECT_EQ(waiting, 2u);
        ASSERT_TRUE(spool.SavePosition(&error)) << error;
    }
    {
        RecordSpool again(log.string());
        ASSERT_TRUE(again.Open(&error)) << error;
        const auto records = ReadAll(again, again.Delivered());
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(nlohmann::json::parse(records[1].payload)["n"], 3);
        // The same line, the same ID: a repeat is known for one.
        EXPECT_EQ(records[1].id, RecordIdOf("{\"n\":3}"));
    }
    // The log replaced by one as long whose lines differ.
    test::WriteText(log, "{\"n\":7}\n{\"n\":8}\nnot a record\n{\"n\":9}\n");
    RecordSpool replaced(log.string());
    ASSERT_TRUE(replaced.Open(&error)) << error;
    EXPECT_EQ(replaced.Delivered(), 0u);
    EXPECT_EQ(ReadAll(replaced, 0).size(), 4u);
}

BrokerOptions At(const std::string& url) {
    BrokerOptions options;
    options.url = url;
    return options;
}

// A follower whose log is rotated (renamed away and started anew) or cut
// must notice, or it would wait at the old end for ever.
TEST(RecordSpool, NoticesARotatedOrCutLog) {
    test::TempDir dir;
    const auto log = dir.path / "station.jsonl";
    test::WriteText(log, "{\"n\":1}\n{\"n\":2}\n");
    std::string error;
    RecordSpool spool(log.string());
    ASSERT_TRUE(spool.Open(&error)) << error;
    const auto records = ReadAll(spool, 0);
    ASSERT_EQ(records.size(), 2u);
    spool.MarkDelivered(records[1].end, records[1].id, 2);
    ASSERT_TRUE(spool.SavePosition(&error)) << error;
    EXPECT_FALSE(spool.Replaced());
    test::WriteText(log.string() + ".tmp", "{\"n\":3}\n");
    std::filesystem::rename(log, dir.path / "station.jsonl.1");
    std::filesystem::rename(log.string() + ".tmp", log);
    EXPECT_TRUE(spool.Replaced());
    ASSERT_TRUE(spool.Reopen(&error)) << error;
    EXPECT_EQ(spool.Delivered(), 0u);
    ASSERT_EQ(ReadAll(spool, 0).size(), 1u);
    spool.MarkDelivered(ReadAll(spool, 0)[0].end, ReadAll(spool, 0)[0].id, 1);
    std::filesystem::resize_file(log, 0);
    EXPECT_TRUE(spool.Replaced());
}

TEST(BrokerOptions, PlainTcpOnlyToThisMachineAndThePasswordOnlyFromItsFile) {
    test::TempDir dir;
    MqttSettings settings;
    std::string error;
    for (const std::string host : {"127.0.0.1", "127.1.2.3", "localhost", "[::1]"}) {
        EXPECT_TRUE(ResolveBroker(At("mqtt://" + host + ":1884"), &settings, &error))
            << host << ": " << error;
        EXPECT_EQ(settings.port, 1884);
    }
    // Names that only start like this machine's are somebody else's.
    for (const std::string host : {"127.0.0.1.example.com", "localhost.example.com", "10.0.0.1", "127.0.0"})
        EXPECT_FALSE(ResolveBroker(At("mqtt://" + host), &settings, &error)) << host;
    BrokerOptions insecure = At("mqtt://broker.factory");
    insecure.insecure = true;
    EXPECT_TRUE(ResolveBroker(insecure, &settings, &error));
    EXPECT_EQ(settings.port, 1883);
    EXPECT_FALSE(ResolveBroker(At("mqtt://user:secret@127.0.0.1"), &settings, &error));
    EXPECT_FALSE(ResolveBroker(At("mqtts://broker.factory"), &settings, &error));  // no CA to check it by
    BrokerOptions wildcard = At("mqtt://localhost");
    wildcard.prefix = "plant/#";
    EXPECT_FALSE(ResolveBroker(wildcard, &settings, &error));

    test::WriteText(dir.path / "pw", "s3cret\r\nsecond line\n");
    BrokerOptions options = At("mqtts://broker.factory");
    options.caFile = "/ca.pem";
    options.user = "st4";
    options.passwordFile = (dir.path / "pw").string();
    ASSERT_TRUE(ResolveBroker(options, &settings, &error)) << error;
    EXPECT_TRUE(settings.tls);
    EXPECT_EQ(settings.port, 8883);
    EXPECT_EQ(settings.password, "s3cret");
    options.passwordFile = (dir.path / "missing").string();
    EXPECT_FALSE(ResolveBroker(options, &settings, &error));
}

TEST(SeenRecords, KeepsEachIdOnce) {
    SeenRecords seen;
    const std::string id = RecordIdOf("{\"n\":1}");
    EXPECT_TRUE(seen.Add(id));
    EXPECT_FALSE(seen.Add(id));
    EXPECT_TRUE(seen.Add(RecordIdOf("{\"n\":2}")));
    EXPECT_FALSE(seen.Add("not an id"));
    EXPECT_EQ(seen.Size(), 2u);
}

}  // namespace
}  // namespace zt::station
