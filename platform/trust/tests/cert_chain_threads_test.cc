// Chains built on several threads at once over one store, while the trust
// setting changes: the trusted roots are shared, each verification records
// its own failures.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/trust/cert_chain.h"
#include "platform/trust/tests/trust_fixture.h"

namespace zun::platform {
namespace {

using testing::TrustTest;

class CertChainThreadsTest : public TrustTest {};

TEST_F(CertChainThreadsTest, ConcurrentChainsGetTheirOwnVerdicts) {
  CertStore* store = CertOpenStore(kCertStoreProvMemory, kX509AsnEncoding, 0, kCertStoreCreateNewFlag,
                                   nullptr);
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(CertAddCertificateContextToStore(store, Context("intermediate"), kCertStoreAddNewer, nullptr));
  const CertContext* signer = Context("signer");
  const CertContext* server = Context("server");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        const bool good = (t + i) % 2 == 0;
        const CertChainContext* chain = nullptr;
        if (!CertGetCertificateChain(nullptr, good ? signer : server, nullptr, store, nullptr, 0,
                                     nullptr, &chain)) {
          ++wrong;
          continue;
        }
        CertChainPolicyPara para;
        CertChainPolicyStatus status;
        CertVerifyCertificateChainPolicy(kCertChainPolicyAuthenticode, chain, &para, &status);
        if (status.dwError != (good ? 0u : 0x800B0110u)) ++wrong;
        CertFreeCertificateChain(chain);
      }
    });
  }
  // The setting is read anew by the chains that start after a change.
  for (int i = 0; i < 5; ++i) SetTrustDirectory(fixture_->Path("trust"));
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  CertCloseStore(store, kCertCloseStoreForceFlag);
}

}  // namespace
}  // namespace zun::platform
