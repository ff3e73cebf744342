// ESLint for the front end (`make test` runs it): correctness rules and Vue's recommended
// rules; layout is left to the formatter's taste, so the template layout rules are off.
import js from '@eslint/js'
import vue from 'eslint-plugin-vue'
import globals from 'globals'

export default [
  { ignores: ['dist/**', 'node_modules/**'] },
  js.configs.recommended,
  ...vue.configs['flat/recommended'],
  {
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      globals: { ...globals.browser },
    },
    rules: {
      'no-unused-vars': ['error', { argsIgnorePattern: '^_', caughtErrors: 'none' }],
      // A tab or list component fills the filter of the list record it is given.
      'vue/no-mutating-props': ['error', { shallowOnly: true }],
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
      'vue/multiline-html-element-content-newline': 'off',
      'vue/html-self-closing': 'off',
      'vue/html-indent': 'off',
      'vue/html-closing-bracket-newline': 'off',
      'vue/first-attribute-linebreak': 'off',
      // The page components carry the names the pages are known by (Fees, Modal, Pager).
      'vue/multi-word-component-names': 'off',
    },
  },
  {
    // Chinese texts use the ideographic space on purpose; the Vue rule skips text content.
    files: ['**/*.vue'],
    rules: {
      'no-irregular-whitespace': 'off',
      'vue/no-irregular-whitespace': ['error', { skipHTMLTextContents: true, skipStrings: true }],
    },
  },
  {
    files: ['tests/**', 'dev/**', '*.config.js'],
    languageOptions: { globals: { ...globals.node } },
  },
]
