#include "threads/Machine.h"

#include "Limits.h"
#include "support/CaseName.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using PhotoAudit::Threads::Machine;

namespace {

constexpr std::uint64_t gib = std::uint64_t{1} << 30;

// A /proc/self/cgroup and a /sys/fs/cgroup as a kernel lays them out, in a folder of the test.
struct MachineCase {
    const char* name;
    unsigned affinity;
    std::vector<std::pair<std::string, std::string>> files; // below the fake root
    unsigned cores;
    std::uint64_t memory; // with 16 GiB of physical memory
    friend void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }
};

const std::string v2Self = "0::/box/job\n";
const std::string v2 = "sys/fs/cgroup/";
const std::string v1Self = "4:memory:/box\n3:cpu,cpuacct:/box\n1:name=systemd:/\n";
const std::string v1Cpu = "sys/fs/cgroup/cpu,cpuacct/";
const std::string v1Memory = "sys/fs/cgroup/memory/";

class Probe : public testing::TestWithParam<MachineCase> {};

TEST_P(Probe, TakesTheTightestOfAffinityAndEveryGroupAbove) {
    const MachineCase& c = GetParam();
    TempTree tree;
    for (const auto& [path, text] : c.files) {
        tree.file(path, text);
    }
    const Machine machine{tree.root(), c.affinity, 16 * gib};
    EXPECT_EQ(PhotoAudit::Threads::usableCores(machine), c.cores);
    EXPECT_EQ(PhotoAudit::Threads::usableMemory(machine), c.memory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Probe,
    testing::Values(MachineCase{"NoGroupsAtAll", 8, {}, 8, 16 * gib},
                    MachineCase{"V2Unlimited",
                                8,
                                {{"proc/self/cgroup", v2Self},
                                 {v2 + "cgroup.controllers", "cpu memory\n"},
                                 {v2 + "box/job/cpu.max", "max 100000\n"},
                                 {v2 + "box/job/memory.max", "max\n"}},
                                8,
                                16 * gib},
                    // One and a half cores of quota are two threads' worth of work.
                    MachineCase{"V2QuotaRoundsUp",
                                8,
                                {{"proc/self/cgroup", v2Self},
                                 {v2 + "cgroup.controllers", "cpu memory\n"},
                                 {v2 + "box/job/cpu.max", "150000 100000\n"},
                                 {v2 + "box/job/memory.max", "4294967296\n"}},
                                2,
                                4 * gib},
                    // A limit set on a group above binds the groups below it.
                    MachineCase{"V2ParentIsTighter",
                                8,
                                {{"proc/self/cgroup", v2Self},
                                 {v2 + "cgroup.controllers", "cpu memory\n"},
                                 {v2 + "box/cpu.max", "300000 100000\n"},
                                 {v2 + "box/memory.max", "2147483648\n"},
                                 {v2 + "box/job/cpu.max", "600000 100000\n"},
                                 {v2 + "box/job/memory.max", "max\n"}},
                                3,
                                2 * gib},
                    // A container sees its own group at the root while /proc names the host's path.
                    MachineCase{"V2ContainerSeesItsGroupAtTheRoot",
                                8,
                                {{"proc/self/cgroup", v2Self},
                                 {v2 + "cgroup.controllers", "cpu memory\n"},
                                 {v2 + "cpu.max", "200000 100000\n"}},
                                2,
                                16 * gib},
                    MachineCase{"AffinityBelowTheQuota",
                                2,
                                {{"proc/self/cgroup", v2Self},
                                 {v2 + "cgroup.controllers", "cpu memory\n"},
                                 {v2 + "box/job/cpu.max", "800000 100000\n"}},
                                2,
                                16 * gib},
                    // The memory limit cannot lift what the machine has.
                    MachineCase{"V2LimitAboveTheMachine",
                                4,
                                {{"proc/self/cgroup", v2Self},
                                 {v2 + "cgroup.controllers", "cpu memory\n"},
                                 {v2 + "box/job/memory.max", "68719476736\n"}},
                                4,
                                16 * gib},
                    MachineCase{"V1Quota",
                                8,
                                {{"proc/self/cgroup", v1Self},
                                 {v1Cpu + "box/cpu.cfs_quota_us", "250000\n"},
                                 {v1Cpu + "box/cpu.cfs_period_us", "100000\n"},
                                 {v1Memory + "box/memory.limit_in_bytes", "1073741824\n"}},
                                3,
                                1 * gib},
                    // v1 writes "no quota" as -1 and "no limit" as a number near 2^63.
                    MachineCase{"V1Unlimited",
                                6,
                                {{"proc/self/cgroup", v1Self},
                                 {v1Cpu + "box/cpu.cfs_quota_us", "-1\n"},
                                 {v1Cpu + "box/cpu.cfs_period_us", "100000\n"},
                                 {v1Memory + "box/memory.limit_in_bytes", "9223372036854771712\n"}},
                                6,
                                16 * gib},
                    MachineCase{"V1CpuMountedAlone",
                                8,
                                {{"proc/self/cgroup", "2:cpu:/\n"},
                                 {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "100000\n"},
                                 {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
                                1,
                                16 * gib}),
    CaseName());

// Jobs follow the cores until the memory that their buffers may take runs out, and are never
// fewer than one.
TEST(DefaultJobs, AreTheCoresThatTheMemoryHolds) {
    TempTree tree;
    const auto jobs = [&](unsigned affinity, std::uint64_t physical, std::uint64_t jobBytes) {
        return PhotoAudit::Threads::defaultJobs(Machine{tree.root(), affinity, physical}, jobBytes);
    };
    EXPECT_EQ(jobs(8, 16 * gib, PhotoAudit::Limits::auditJobBytes), 8u);
    EXPECT_EQ(jobs(8, 1 * gib, PhotoAudit::Limits::auditJobBytes), 2u);
    EXPECT_EQ(jobs(8, 1 * gib, PhotoAudit::Limits::copyJobBytes), 1u);
    EXPECT_EQ(jobs(8, 100u << 20, PhotoAudit::Limits::copyJobBytes), 1u);
    EXPECT_EQ(jobs(8, 0, PhotoAudit::Limits::copyJobBytes), 8u); // memory not known
}

// This machine, as the front ends see it: at least one core, never more than it is allowed.
TEST(DefaultJobs, ThisMachineGivesAtLeastOne) {
    const Machine here = Machine::probe();
    EXPECT_GE(here.affinity, 1u);
    const unsigned cores = PhotoAudit::Threads::usableCores(here);
    EXPECT_GE(cores, 1u);
    EXPECT_LE(cores, here.affinity);
}

} // namespace
