// The developer credit under the sign-in card and in the shell's footer.
export const DEVELOPER_CREDIT = '开发者：岑禾'
