// Runs the built `phasenhof` command as a user would and checks its output and exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
  int status;
  std::string out;
};

// Runs a shell command line and gathers its standard output.
Outcome run(const std::string& command) {
  Outcome o{-1, {}};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return o;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
  const int rc = pclose(p);
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return o;
}

const std::string cli = PH_CLI;

TEST(PhasenhofCli, InfoPrintsCapabilities) {
  const Outcome o = run(cli + " --threads 2 info");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("\"threads\":2"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"version\":\"phasenhof-core 0.9.0-beta (2026-11-17)\""), std::string::npos);
}

TEST(PhasenhofCli, ErrorAnswerGoesToStandardErrorWithStatusOne) {
  const Outcome o = run("printf 'PHASENHOF_CORE_V1 2 10 1 samples\\nh 0\\n' | " + cli + " run - 2>&1");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "phasenhof: Unknown instruction\n");
}

TEST(PhasenhofCli, BadUsage) {
  EXPECT_EQ(run(cli + " 2>/dev/null").status, 2);
  EXPECT_EQ(run(cli + " --threads 0 info 2>/dev/null").status, 2);
  EXPECT_EQ(run(cli + " run /nonexistent/file 2>/dev/null").status, 1);
}

}  // namespace

namespace {

TEST(PhasenhofCli, RunsOpenQasm) {
  const Outcome o = run("printf 'OPENQASM 2.0;\\ninclude \"qelib1.inc\";\\nqreg q[2];\\ncreg c[2];\\nx q[1];\\nmeasure q -> c;\\n' | " +
                        cli + " run -");
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("\"counts\":{\"10\":2048}"), std::string::npos) << o.out;
  const Outcome t = run("printf 'OPENQASM 2.0;\\nqreg q[1];\\nfoo q[0];\\n' | " + cli + " qasm - 2>&1");
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.out.rfind("phasenhof: OpenQASM line 3", 0), 0u) << t.out;
}

}  // namespace
