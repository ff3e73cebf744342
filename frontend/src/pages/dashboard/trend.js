// Axis texts of the collection trend chart.

/**
 * Month labels: "11月", with the year on the first month and on every January
 * ("2025年12月", "1月" -> "2026年1月").
 * @param {string[]} months "2026-11" texts, oldest first
 */
export function trendLabels(months) {
  return months.map((m, i) => {
    const [year, month] = String(m).split('-')
    const n = Number(month)
    if (!year || !Number.isFinite(n)) return String(m)
    return i === 0 || n === 1 ? `${year}年${n}月` : `${n}月`
  })
}

/** Value axis: cents as whole yuan, in 万 from ten thousand yuan on ("¥1.5万"). */
export function axisYuan(cents) {
  const yuan = Number(cents) / 100 || 0
  if (Math.abs(yuan) >= 10000) return `¥${Number((yuan / 10000).toFixed(1))}万`
  return `¥${Math.round(yuan)}`
}
