// Fee items, fee records and receipts, batch generation, arrears and dunning.
#include <fmt/format.h>

#include "app/operation.h"
#include "core/arrears.h"
#include "core/dict.h"
#include "core/fee.h"
#include "core/fee_item.h"
#include "core/payment.h"
#include "core/sqlite.h"
#include "core/store.h"
#include "core/text.h"

namespace app {

using core::Result;
using core::Status;

// The three fee exports (api_fee_export.cpp).
void addFeeExportOperations(OperationTable& t);

void addFeeOperations(OperationTable& t) {
  addFeeExportOperations(t);

  t.add("ListFeeItems", login(), {"all"},
        [](Ctx& c, bool all) -> Result<std::vector<core::FeeItem>> {
          return core::ListFeeItems(*c.store, all);
        });

  t.add("SaveFeeItem", admin(), {"item"}, [](Ctx& c, core::FeeItem item) -> Status {
    auto r = core::SaveFeeItem(*c.store, item);
    if (r) c.app.log("保存收费项目", item.name, "");
    return r;
  });

  t.add("DeleteFeeItem", admin(), {"id"}, [](Ctx& c, int64_t id) -> Status {
    auto r = core::DeleteFeeItem(*c.store, id);
    if (r) c.app.log("删除收费项目", fmt::format("项目 ID {}", id), "");
    return r;
  });

  t.add("SuggestedReceivable", login(), {"houseId", "itemId"},
        [](Ctx& c, int64_t houseId, int64_t itemId) -> Result<int64_t> {
          return core::SuggestedReceivable(*c.store, houseId, itemId);
        });

  t.add("ListFeeRecords", read("fees"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::FeeListResult> {
          return core::ListFeeRecords(*c.store, q);
        });

  t.add("SaveFeeRecord", write("fees"), {"input"},
        [](Ctx& c, core::FeeInput in) -> Result<int64_t> {
          // The record, its payment and its log row commit together: one sync of the log per
          // payment instead of two, and never a payment stored without its row.
          auto lease = c.store->lease();
          core::sql::Transaction tx(lease.db);
          if (!tx.begun()) return std::unexpected(tx.begun().error());
          core::Cashier who{.id = c.user.id, .name = c.user.name};
          auto id = core::SaveFeeRecord(*c.store, who, core::ReceiptPrefix(*c.store), in);
          if (!id) return id;
          c.app.log(in.id < 1 ? "收费登记" : "修改收费记录",
                    "金额 " + core::yuan(in.receivedCents) + " 元", "");
          if (auto done = tx.commit(); !done) return std::unexpected(done.error());
          return id;
        });

  t.add("GetReceipt", read("fees"), {"feeId"}, [](Ctx& c, int64_t feeId) -> Result<core::Receipt> {
    return core::GetReceipt(*c.store, feeId);
  });

  t.add("GetFeeRecord", read("fees"), {"id"}, [](Ctx& c, int64_t id) -> Result<core::FeeRecord> {
    return core::GetFeeRecord(*c.store, id);
  });

  t.add("GenerateReceivables", write("fees"), {"input"},
        [](Ctx& c, core::GenerateInput in) -> Result<core::GenerateResult> {
          auto r = core::GenerateReceivables(*c.store, in);
          if (r)
            c.app.log("批量生成应收", "期间 " + in.period,
                      fmt::format("生成 {} 条，跳过 {} 条", r->created, r->skipped));
          return r;
        });

  t.add("ListArrears", read("fees"), {"query"},
        [](Ctx& c, core::Query q) -> Result<std::vector<core::ArrearRow>> {
          return core::ListArrears(*c.store, q);
        });

  t.add("ListArrearsPage", read("fees"), {"query"},
        [](Ctx& c, core::Query q) -> Result<core::ArrearsPage> {
          return core::ListArrearsPage(*c.store, q);
        });

  t.add("AddUrge", write("fees"), {"feeId", "method", "reply"},
        [](Ctx& c, int64_t feeId, std::string method, std::string reply) -> Status {
          auto r = core::AddUrge(*c.store, feeId, method, reply, c.user.name);
          if (r) c.app.log("欠费催缴", fmt::format("收费记录 ID {}", feeId), "方式：" + method);
          return r;
        });

  t.add("ListUrges", read("fees"), {"feeId"},
        [](Ctx& c, int64_t feeId) -> Result<std::vector<core::Urge>> {
          return core::ListUrges(*c.store, feeId);
        });
}

}  // namespace app
