// A question that needs a reason before it runs ("作废收款", "撤销日结"): the page asks, the
// reason dialog (ReasonDialog.vue) shows it and runs the call; `ask` resolves true once the
// call succeeded, false when the dialog was closed.
import { reactive } from 'vue'

/**
 * @typedef {object} ReasonQuestion
 * @property {string} title
 * @property {string} sub
 * @property {string} label
 * @property {string} placeholder
 * @property {string} confirmText
 * @property {string} required  the message when no reason was typed
 * @property {string} done  the success toast
 * @property {(reason: string) => Promise<unknown>} run
 */

export function useReasonPrompt() {
  /** @type {(answer: boolean) => void} */
  let settle = () => {}
  const prompt = reactive({
    show: false,
    /** @type {ReasonQuestion | null} */
    question: null,
    /** @param {ReasonQuestion} question */
    ask(question) {
      settle(false)
      prompt.question = question
      prompt.show = true
      return new Promise((resolve) => (settle = resolve))
    },
    /** @param {boolean} answer */
    finish(answer) {
      prompt.show = false
      const done = settle
      settle = () => {}
      done(answer)
    },
  })
  return prompt
}
